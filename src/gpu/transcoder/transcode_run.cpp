/*
 * Transcodes one video stream into an H.264 MPEG-TS file at a constant frame rate, on the calling
 * thread. CRun opens the input, the decoder and then the output, and Pump pulls packets through
 * the chain: a decoded picture is held until the next one shows how many output frames it fills,
 * then it is scaled if need be, encoded and written. Finish gives the last picture its frames and
 * flushes the encoder. The stop flag is checked between steps and also handed to FFmpeg's blocking
 * I/O.
 */
#include "gpu/transcoder/transcode_run.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

#include "gpu/transcoder/ffmpeg_handles.h"
#include "gpu/transcoder/frame_slots.h"
#include "gpu/transcoder/transcoder_settings.h"
#include "media/input_formats.h"

namespace cuda_transcoder {

namespace {

namespace fs = std::filesystem;
using R = TTranscodeResult;

// Through the file protocol whatever the name looks like (a colon in it would otherwise be
// taken for a protocol).
std::string FileUrl(const std::string& name) { return "file:" + name; }

// The char8_t string makes the path read the bytes as UTF-8 on every platform; from a plain string
// Windows would take them in its own code page.
fs::path PathOf(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// FFmpeg calls this while it waits on I/O. A 1 makes the blocked call fail, and Unless then
// reports that failure as a stop.
int Interrupted(void* stop) { return static_cast<const std::atomic<bool>*>(stop)->load() ? 1 : 0; }

// An unknown or invalid ratio becomes 0/1, so a test of num > 0 tells whether it is known, and the
// denominator is never 0.
TRatio Ratio(AVRational r) { return r.num > 0 && r.den > 0 ? TRatio{r.num, r.den} : TRatio{0, 1}; }

// The output container and its file; the file is closed (and unfinished) if not finished.
struct COutput {
    AVFormatContext* context = nullptr;
    AVStream* stream = nullptr;
    // Freeing the context does not close its file, so the file goes first. After a finished run pb
    // is already null and is not closed twice.
    ~COutput() {
        if (!context) return;
        if (context->pb) avio_closep(&context->pb);
        avformat_free_context(context);
    }
};

// One run, used once. It keeps references to the job, the stop flag and the progress, which must
// outlive it.
class CRun {
  public:
    CRun(const TTranscodeJob& job, const std::atomic<bool>& stop, std::atomic<double>& progress)
        : m_job(job), m_stop(stop), m_progress(progress) {}

    // The order matters: the decoder needs the chosen stream, and the output needs the plan that
    // OpenDecoder makes. On a failure the destructors close everything, but a part-written file
    // stays on disk when this returns.
    R Go() {
        m_packet.reset(av_packet_alloc());
        m_decoded.reset(av_frame_alloc());
        if (!m_packet || !m_decoded) return R::kOutOfMemory;
        if (const R r = OpenInput(); r != R::kSucceeded) return r;
        if (const R r = OpenDecoder(); r != R::kSucceeded) return r;
        if (const R r = OpenOutput(); r != R::kSucceeded) return r;
        if (const R r = Pump(); r != R::kSucceeded) return r;
        return Finish();
    }

  private:
    bool Stopped() const { return m_stop.load(); }
    // A stop makes I/O calls fail like a real error, so the flag decides which of the two is
    // reported.
    R Unless(R failure) const { return Stopped() ? R::kStopped : failure; }
    AVIOInterruptCB Interrupt() const {
        return {&Interrupted, const_cast<std::atomic<bool>*>(&m_stop)};
    }

    R OpenInput() {
        AVFormatContext* context = avformat_alloc_context();
        if (!context) return R::kOutOfMemory;
        // Must be set before opening, so that a stop can also break off a slow open; that is why
        // the context is allocated by hand.
        context->interrupt_callback = Interrupt();
        // Read as the component reads its inputs: the file protocol alone, the allowed demuxers,
        // no data references to other files.
        AVDictionary* options = nullptr;
        av_dict_set(&options, "protocol_whitelist", std::string(media::kAllowedProtocols).c_str(),
                    0);
        av_dict_set(&options, "format_whitelist", media::AllowedDemuxerList().c_str(), 0);
        av_dict_set(&options, "enable_drefs", "0", 0);
        // On failure the context is freed by avformat_open_input itself.
        const int opened =
            avformat_open_input(&context, FileUrl(m_job.input).c_str(), nullptr, &options);
        // The open call leaves the options it did not use in the dictionary, so it is freed on
        // success and failure alike.
        av_dict_free(&options);
        if (opened < 0) return Unless(R::kInputUnreadable);
        m_input.reset(context);
        if (avformat_find_stream_info(context, nullptr) < 0) return Unless(R::kInputUnreadable);

        const int requested = m_job.settings.words[kWordStreamIndex];
        // A stream asked for by index is taken or refused, with no fallback to another one; a
        // negative word lets FFmpeg choose.
        if (requested >= 0) {
            if (requested >= static_cast<int>(context->nb_streams) ||
                context->streams[requested]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
                return R::kNoVideoStream;
            m_streamIndex = requested;
        } else {
            m_streamIndex = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
            if (m_streamIndex < 0) return R::kNoVideoStream;
        }
        // Lets the demuxer skip the other streams. Pump still checks the index of each packet.
        for (unsigned i = 0; i < context->nb_streams; ++i)
            if (static_cast<int>(i) != m_streamIndex) context->streams[i]->discard = AVDISCARD_ALL;
        m_stream = context->streams[m_streamIndex];

        // The stream's own duration comes first, in its time base: 900000 at 1/90000 is 10
        // seconds. The container's counts in AV_TIME_BASE units. With neither, m_duration stays 0
        // and Report does nothing.
        if (m_stream->duration != AV_NOPTS_VALUE && m_stream->duration > 0)
            m_duration = static_cast<double>(m_stream->duration) * av_q2d(m_stream->time_base);
        else if (context->duration != AV_NOPTS_VALUE && context->duration > 0)
            m_duration = static_cast<double>(context->duration) / AV_TIME_BASE;
        return R::kSucceeded;
    }

    R OpenDecoder() {
        const AVCodec* const codec = avcodec_find_decoder(m_stream->codecpar->codec_id);
        if (!codec) return R::kDecoderUnavailable;
        m_decoder.reset(avcodec_alloc_context3(codec));
        if (!m_decoder) return R::kOutOfMemory;
        if (avcodec_parameters_to_context(m_decoder.get(), m_stream->codecpar) < 0)
            return R::kDecoderUnavailable;
        m_decoder->pkt_timebase = m_stream->time_base;
        m_decoder->thread_count = 0;  // the decoder's choice, as the converter tool makes it
        if (avcodec_open2(m_decoder.get(), codec, nullptr) < 0) return R::kDecoderUnavailable;

        const TInputPicture input{
            m_decoder->width, m_decoder->height,
            Ratio(av_guess_sample_aspect_ratio(m_input.get(), m_stream, nullptr)),
            Ratio(av_guess_frame_rate(m_input.get(), m_stream, nullptr))};
        const std::optional<TEncodePlan> plan = MakeEncodePlan(m_job.settings, input);
        if (!plan) return R::kBadSettings;
        m_plan = *plan;
        // A picture without a duration of its own lasts one frame of the input's rate.
        const TRatio inputRate = input.frameRate.num > 0 ? input.frameRate : m_plan.frameRate;
        m_slots.emplace(TRatio{m_stream->time_base.num, m_stream->time_base.den}, m_plan.frameRate);
        // At 25 frames per second and a time base of 1/90000 this is 3600. The floor of 1 is for a
        // coarse time base, where a frame rounds to 0 and a picture would end where it starts.
        m_defaultDuration = std::max<std::int64_t>(
            1, av_rescale_q(1, {inputRate.den, inputRate.num}, m_stream->time_base));
        return R::kSucceeded;
    }

    R OpenOutput() {
        std::error_code error;
        // An output that does not exist yet cannot be the input; the error that may set is ignored
        // on purpose of the check, and the answer is false.
        if (fs::equivalent(PathOf(m_job.input), PathOf(m_job.output), error))
            return R::kOutputUnwritable;  // writing would destroy the input
        if (avformat_alloc_output_context2(&m_output.context, nullptr, "mpegts", nullptr) < 0)
            return R::kOutOfMemory;
        AVFormatContext& output = *m_output.context;
        // Needs the container first, for its header flag, and comes before the file is created, so
        // an encoder that will not open leaves no file behind.
        m_encoder =
            OpenEncoder(m_job.encoder, m_plan, (output.oformat->flags & AVFMT_GLOBALHEADER) != 0);
        if (!m_encoder) return R::kEncoderUnavailable;
        m_output.stream = avformat_new_stream(&output, nullptr);
        if (!m_output.stream) return R::kOutOfMemory;
        if (avcodec_parameters_from_context(m_output.stream->codecpar, m_encoder.get()) < 0)
            return R::kOutOfMemory;
        // Only a request: writing the header may replace it, as the MPEG-TS muxer does with
        // 1/90000. Encode therefore rescales to whatever the stream holds by then.
        m_output.stream->time_base = m_encoder->time_base;
        m_output.stream->sample_aspect_ratio = m_encoder->sample_aspect_ratio;
        m_output.stream->avg_frame_rate = m_encoder->framerate;

        const AVIOInterruptCB interrupt = Interrupt();
        if (avio_open2(&output.pb, FileUrl(m_job.output).c_str(), AVIO_FLAG_WRITE, &interrupt,
                       nullptr) < 0)
            return Unless(R::kOutputUnwritable);
        if (avformat_write_header(&output, nullptr) < 0) return Unless(R::kWriteFailed);
        return R::kSucceeded;
    }

    R Pump() {
        for (;;) {
            if (Stopped()) return R::kStopped;
            const int error = av_read_frame(m_input.get(), m_packet.get());
            if (error == AVERROR(EAGAIN)) continue;
            // A read error with the file at its end, such as a cut-off last packet, counts as the
            // normal end, so what was decoded is kept.
            if (error == AVERROR_EOF || (error < 0 && m_input->pb && avio_feof(m_input->pb))) break;
            if (error < 0) return Unless(R::kReadFailed);
            R r = R::kSucceeded;
            if (m_packet->stream_index == m_streamIndex) r = Decode(m_packet.get());
            // Runs before the result is looked at, so packets of other streams and of failed turns
            // are released too.
            av_packet_unref(m_packet.get());
            if (r != R::kSucceeded) return r;
        }
        return Decode(nullptr);  // the pictures the decoder still holds
    }

    // A damaged packet is skipped, as the converter tool skips it; the run fails only when not
    // one picture comes out.
    R Decode(const AVPacket* packet) {
        // The packet must not be used after this call: it is m_packet, which Encode fills again
        // with encoded data while the loop below runs. A null packet starts the draining; if that
        // is refused there is nothing left to fetch.
        if (avcodec_send_packet(m_decoder.get(), packet) < 0 && !packet) return R::kSucceeded;
        for (;;) {
            const int error = avcodec_receive_frame(m_decoder.get(), m_decoded.get());
            if (error < 0) return R::kSucceeded;  // wants more, drained, or a bad picture
            const R r = Decoded();
            if (r != R::kSucceeded) return r;
            if (Stopped()) return R::kStopped;
        }
    }

    // Works one picture behind: the new picture's start settles how many frames the held one
    // fills. From 25 to 50 frames per second, pictures at 0 and 3600 (1/90000) start in slots 0
    // and 2, so the first is sent twice, as frames 0 and 1.
    R Decoded() {
        std::int64_t ts = m_decoded->best_effort_timestamp;
        // A picture without a timestamp starts where the latest one ended, or at 0 if it is the
        // first.
        if (ts == AV_NOPTS_VALUE) ts = m_pictures > 0 ? m_lastEnd : 0;
        const std::int64_t start = m_slots->SlotOf(ts);
        // The same time SlotOf has just taken as its origin, so progress and output frames count
        // from one point.
        if (m_pictures == 0) m_origin = ts;
        const std::int64_t duration =
            m_decoded->pkt_duration > 0 ? m_decoded->pkt_duration : m_defaultDuration;
        if (m_held) {
            // Taken in a statement of its own: Fill may change the slots, and the order in which a
            // call's arguments are evaluated is not fixed.
            const std::int64_t first = m_slots->Next();
            const R r = EmitHeld(first, m_slots->Fill(start));
            if (r != R::kSucceeded) return r;
        } else {
            m_held.reset(av_frame_alloc());
            if (!m_held) return R::kOutOfMemory;
        }
        // Moving a reference does not release what the target held, so it is released first. The
        // move leaves m_decoded blank for the next picture.
        av_frame_unref(m_held.get());
        av_frame_move_ref(m_held.get(), m_decoded.get());
        // Without this reset HeldPicture would go on returning the scaled copy of the previous
        // picture.
        m_heldPicture = nullptr;
        m_lastEnd = std::max(m_lastEnd, ts + duration);
        ++m_pictures;
        Report(m_lastEnd);
        return R::kSucceeded;
    }

    // Only ever raises the figure, so timestamps that jump back do not show. A picture ending 5
    // seconds after the origin of a 10 second input gives 0.5.
    void Report(std::int64_t decodedTo) {
        if (m_duration <= 0) return;
        const double fraction = std::clamp(
            static_cast<double>(decodedTo - m_origin) * av_q2d(m_stream->time_base) / m_duration,
            0.0, 1.0);
        if (fraction > m_progress.load()) m_progress.store(fraction);
    }

    // The held picture into `count` output frames from slot `first` on.
    R EmitHeld(std::int64_t first, std::int64_t count) {
        // With a count of 0 the picture is dropped without being scaled. The slot number serves as
        // the timestamp, since the encoder counts in output frames.
        for (std::int64_t slot = first; slot < first + count; ++slot) {
            if (Stopped()) return R::kStopped;
            AVFrame* const picture = HeldPicture();
            if (!picture) return R::kOutOfMemory;
            picture->pts = slot;
            const R r = Encode(picture);
            if (r != R::kSucceeded) return r;
        }
        return R::kSucceeded;
    }

    // The held picture at the output's size and format, made once however often it is sent.
    AVFrame* HeldPicture() {
        if (m_heldPicture) return m_heldPicture;
        AVFrame& held = *m_held;
        if (held.format == AV_PIX_FMT_YUV420P && held.width == m_plan.width &&
            held.height == m_plan.height) {
            m_heldPicture = &held;
        } else {
            if (!m_scaled) m_scaled.reset(av_frame_alloc());
            if (!m_scaled) return nullptr;
            av_frame_unref(m_scaled.get());  // the encoder may still hold the last buffer
            m_scaled->format = AV_PIX_FMT_YUV420P;
            m_scaled->width = m_plan.width;
            m_scaled->height = m_plan.height;
            if (av_frame_get_buffer(m_scaled.get(), 0) < 0) return nullptr;
            // Takes over the old scaler, hence the release: it returns the same one if nothing
            // changed, or frees it and makes another, so an input that changes size midway still
            // scales.
            m_scaler.reset(sws_getCachedContext(m_scaler.release(), held.width, held.height,
                                                static_cast<AVPixelFormat>(held.format),
                                                m_plan.width, m_plan.height, AV_PIX_FMT_YUV420P,
                                                SWS_BICUBIC, nullptr, nullptr, nullptr));
            if (!m_scaler) return nullptr;
            sws_scale(m_scaler.get(), held.data, held.linesize, 0, held.height, m_scaled->data,
                      m_scaled->linesize);
            m_heldPicture = m_scaled.get();
        }
        // The encoder chooses its own picture types and knows the aspect from its settings.
        m_heldPicture->pict_type = AV_PICTURE_TYPE_NONE;
        m_heldPicture->sample_aspect_ratio = m_encoder->sample_aspect_ratio;
        return m_heldPicture;
    }

    // Sends one picture, or null to flush, then writes out every packet that is ready. The loop
    // ends with EAGAIN when the encoder wants more pictures and with EOF once it is flushed.
    R Encode(const AVFrame* picture) {
        if (avcodec_send_frame(m_encoder.get(), picture) < 0) return R::kEncodeFailed;
        for (;;) {
            const int error = avcodec_receive_packet(m_encoder.get(), m_packet.get());
            if (error == AVERROR(EAGAIN) || error == AVERROR_EOF) return R::kSucceeded;
            if (error < 0) return R::kEncodeFailed;
            // At 25 frames per second, frame 1 becomes 3600 in a 1/90000 time base.
            av_packet_rescale_ts(m_packet.get(), m_encoder->time_base, m_output.stream->time_base);
            m_packet->stream_index = m_output.stream->index;
            // The muxer takes over the packet's reference and leaves it blank, so there is no
            // unref here.
            if (av_interleaved_write_frame(m_output.context, m_packet.get()) < 0)
                return Unless(R::kWriteFailed);
        }
    }

    R Finish() {
        if (m_pictures == 0) return R::kNothingDecoded;
        // The last picture lasts its own duration.
        const std::int64_t first = m_slots->Next();
        // No later picture bounds the last one, so the slot of its own end does. This must come
        // before the flush, after which the encoder takes no more pictures.
        if (const R r = EmitHeld(first, m_slots->FillLast(m_slots->SlotOf(m_lastEnd)));
            r != R::kSucceeded)
            return r;
        if (const R r = Encode(nullptr); r != R::kSucceeded) return r;
        if (av_write_trailer(m_output.context) < 0) return Unless(R::kWriteFailed);
        // Closed here rather than left to the destructor, so that an error in writing the last
        // buffered bytes still fails the run.
        if (avio_closep(&m_output.context->pb) < 0) return R::kWriteFailed;
        // Reached only on success, and the only progress reported when the duration is unknown.
        m_progress.store(1.0);
        return R::kSucceeded;
    }

    const TTranscodeJob& m_job;
    const std::atomic<bool>& m_stop;
    std::atomic<double>& m_progress;

    UniqueInput m_input;
    // Belongs to m_input and is not freed here.
    AVStream* m_stream = nullptr;
    int m_streamIndex = -1;
    double m_duration = 0.0;  // seconds; 0 when unknown
    UniqueCodecContext m_decoder;
    TEncodePlan m_plan;
    std::int64_t m_defaultDuration = 1;  // input time base
    COutput m_output;
    UniqueCodecContext m_encoder;  // after m_output: freed first
    UniquePacket m_packet;
    UniqueFrame m_decoded;
    UniqueFrame m_held;                // the latest picture, not yet given all its slots
    // Points at m_held or m_scaled and owns neither; null until HeldPicture is called for the
    // current picture.
    AVFrame* m_heldPicture = nullptr;  // it as the encoder takes it, once made
    UniqueFrame m_scaled;
    UniqueScaler m_scaler;
    // Empty until OpenDecoder knows the output rate.
    std::optional<CFrameSlots> m_slots;
    std::int64_t m_origin = 0;   // input time of the first picture: output time 0
    std::int64_t m_lastEnd = 0;  // input time where the latest picture ends
    // Also marks the first picture, which sets the origin; still 0 at the end, it means nothing
    // was decoded.
    std::int64_t m_pictures = 0;
};

}  // namespace

// Returns only when the run has ended or been stopped. The caller must hand in progress at its
// starting value, because the run never lowers it.
TTranscodeResult RunTranscode(const TTranscodeJob& job, const std::atomic<bool>& stop,
                              std::atomic<double>& progress) {
    CRun run(job, stop, progress);
    return run.Go();
}

}  // namespace cuda_transcoder
