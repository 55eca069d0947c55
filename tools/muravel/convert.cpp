// muravel convert IN OUT [options], and muravel frame IN TIME OUT.jpg.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <thread>

#include "commands.h"
#include "conversion_defaults.h"
#include "host/program_support.h"
#include "names.h"
#include "option_values.h"
#include "progress_view.h"
#include "readable_values.h"
#include "stream_choice.h"
#include "text.h"
#include "usage.h"

namespace muravel_cli {

namespace {

constexpr LONG kKeepAspectFlag = 0x40000000;
// The COM faces tell the end only when asked: polled often, so that the end is noticed soon after
// it comes (a poll costs microseconds), the progress redrawn less often.
constexpr auto kPollInterval = std::chrono::milliseconds(10);
constexpr auto kShowInterval = std::chrono::milliseconds(100);

// Probes the GPU and allows its road; the GPU's name when the road will take `video`.
std::optional<std::string> AllowGpu(IOrvIntegrator& integrator, TORVVideoFormatType video) {
    const TGpuFindings gpu = ProbeGpu(integrator);
    integrator.SetProperty(1, 1);
    const bool written =
        std::find(gpu.formats.begin(), gpu.formats.end(), video) != gpu.formats.end();
    if (gpu.usable && written) return gpu.name;
    std::cerr << "muravel: "
              << (gpu.usable ? "the GPU road does not write this video format"
                             : "no usable GPU (see muravel gpu)")
              << "; the video is encoded on the CPU\n";
    return std::nullopt;
}

}  // namespace

int Convert(const CComponent& component, const TConvertOptions& asked) {
    if (!MayWriteOutput(asked.output, asked.overwrite)) return kStatusOutputKept;
    TConvertOptions o = asked;
    CComponent::TConverter c = component.CreateConverter();
    IVideoConverter4& v = *c.streams.Get();
    TORVConverterErrorCode code = ORV_CONVERTER_ERROR_SUCCESS;
    if (FAILED(v.Open(ToBstr(o.input).Get()))) {
        c.progress->GetConverterLastError(&code);
        return ReportOpenFailure(o.input, code);
    }

    std::optional<TFormatsForName> formats = FormatsForFileName(o.output);
    if (!o.video.empty()) {
        const auto video = VideoFormatFromText(o.video);
        if (!video) return Usage("unknown video format '" + o.video + "' (see muravel formats)");
        formats = TFormatsForName{*video, formats ? formats->audio : ORV_AUDIO_FORMAT_AAC};
    }
    if (!o.audio.empty()) {
        const auto audio = AudioFormatFromText(o.audio);
        if (!audio) return Usage("unknown audio format '" + o.audio + "' (see muravel formats)");
        formats = TFormatsForName{formats ? formats->video : ORV_VIDEO_FORMAT_MPEG4, *audio};
    }
    if (!formats) return Usage("name the formats with --video and --audio for " + o.output);
    o = WithDefaults(o, *formats, InputPictureOf(v));
    LONG width = 0, height = 0;
    if (!o.size.empty()) {
        const TReading<TPictureSize> size = ReadPictureSize(o.size);
        if (!size.value) return Usage("--size " + size.problem);
        const TPictureSize even = EvenPictureSize(*size.value);
        if (even.width != size.value->width || even.height != size.value->height)
            std::cerr << "muravel: --size " << o.size << " is made " << even.width << "x"
                      << even.height << " (the encoders take even sizes)\n";
        width = static_cast<LONG>(even.width);  // at most 16384, as read
        height = static_cast<LONG>(even.height);
    }
    double inputDuration = 0;
    v.get_Duration(&inputDuration);
    if (o.duration == 0) return Usage("--duration 0 converts nothing");
    if (inputDuration > 0 && o.start >= inputDuration)
        return Usage("--start " + MediaTimeText(o.start) + " is past the end of " + o.input + " (" +
                     MediaTimeText(inputDuration) + ")");
    const LONG flaggedWidth = o.keepAspect ? (width | kKeepAspectFlag) : width;

    v.SetOutputVideoFormat(formats->video, flaggedWidth, height, o.fps, o.videoBitrate);
    v.SetOutputAudioFormat(formats->audio, o.audioBitrate, o.sampleRate, o.channels);
    v.SetTimeInterval(o.start, o.duration);
    if (o.title) v.put_Title(ToBstr(*o.title).Get());
    if (o.artist) v.put_Artist(ToBstr(*o.artist).Get());
    if (o.album) v.put_Album(ToBstr(*o.album).Get());
    if (o.comment) v.put_Comment(ToBstr(*o.comment).Get());
    if (o.year) v.put_Year(*o.year);
    if (o.track) v.put_Track(*o.track);
    if (o.sameQuality) c.options->SetExVideoOptions(CMD_SAME_QUALITY, ToBstr("true").Get(), &code);
    if (!o.extra.empty())
        c.options->SetExVideoOptions(CMD_FFMEPG_ADDITIONAL, ToBstr(o.extra).Get(), &code);
    TStreamChoice streams;
    if (const std::string problem = ChooseStreams(*c.info.Get(), o.videoStreams, o.audioStreams,
                                                  formats->video, formats->audio, streams);
        !problem.empty())
        return Usage(problem);
    for (TORVVideoStreamOptions stream : streams.video) {
        stream.nFormatType = formats->video;
        if (width) stream.nWidth = width;
        if (height) stream.nHeight = height;
        if (o.fps != 0) stream.dFrameRate = o.fps;
        if (o.videoBitrate) stream.nBitRate = o.videoBitrate;
        v.AddOutputVideoFormat(stream.nIndex, stream);
    }
    for (TORVAudioStreamOptions stream : streams.audio) {
        stream.nFormatType = formats->audio;
        if (o.audioBitrate) stream.nBitRate = o.audioBitrate;
        if (o.sampleRate) stream.nSampleRate = o.sampleRate;
        if (o.channels) stream.nChannels = o.channels;
        v.AddOutputAudioFormat(stream.nIndex, stream);
    }
    // The probe first: it takes back any earlier permission.
    std::optional<std::string> gpuEncoder;
    if (o.gpu) gpuEncoder = AllowGpu(*c.integrator.Get(), formats->video);

    double duration = std::max(0.0, inputDuration - o.start);
    if (o.duration > 0) duration = std::min(duration, o.duration);
    // Ctrl-C, a hangup and a request to terminate all stop the conversion through Close.
    std::optional<host::CStopRequestScope> stopRequests;
    if (!o.stopRequests) stopRequests.emplace();
    const host::CStopRequestScope& stops = o.stopRequests ? *o.stopRequests : *stopRequests;
    const auto start = std::chrono::steady_clock::now();
    CProgressView view(host::PathUtf8(host::Utf8Path(o.output).filename()), duration, o.progress);
    if (FAILED(v.Save(ToBstr(o.output).Get()))) {
        stopRequests.reset();
        c.progress->GetConverterLastError(&code);
        view.Finish(EProgressEnd::kFailed, code);
        return ReportFailure("cannot convert to " + o.output, code);
    }
    TORVConverterErrorCode failure = ORV_CONVERTER_ERROR_SUCCESS;
    bool interrupted = false;
    auto nextShow = std::chrono::steady_clock::now();
    for (;;) {
        double time = 0;
        c.progress->GetTimeProcessedEx(&time, &code);
        if (code != ORV_CONVERTER_ERROR_SUCCESS && failure == ORV_CONVERTER_ERROR_SUCCESS)
            failure = code;
        if (time == -1.0 || failure != ORV_CONVERTER_ERROR_SUCCESS) break;
        // Looked at only while the conversion runs: a request after its end changes nothing.
        if (stops.Requested()) {
            interrupted = true;
            break;
        }
        if (const auto now = std::chrono::steady_clock::now(); now >= nextShow) {
            view.Show(time);
            nextShow = now + kShowInterval;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    // Close ends a tool still running and removes the temporary files.
    v.Close();
    stopRequests.reset();
    view.Finish(interrupted                              ? EProgressEnd::kCancelled
                : failure != ORV_CONVERTER_ERROR_SUCCESS ? EProgressEnd::kFailed
                                                         : EProgressEnd::kDone,
                failure);
    if (interrupted) {
        std::cerr << "muravel: cancelled; " << o.output << " holds what was converted so far\n";
        return kStatusCancelled;
    }
    if (failure != ORV_CONVERTER_ERROR_SUCCESS)
        return ReportFailure("converting " + o.input + " failed", failure);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char took[32];
    std::snprintf(took, sizeof took, "%.2f s", seconds);
    // A message, not a result: the result is the file.
    std::cerr << "converted " << o.input << " -> " << o.output << " ("
              << FileSizeText(host::FileSize(o.output).value_or(0)) << ", "
              << MediaTimeText(duration) << " of media in " << took << ")\n";
    if (gpuEncoder) std::cerr << "video encoded on the GPU road by " << *gpuEncoder << "\n";
    return kStatusDone;
}

int Frame(const CComponent& component, const std::string& input, double time,
          const std::string& output, const TOverwrite& overwrite) {
    const std::string extension = std::filesystem::path(output).extension().string();
    if (extension != ".jpg" && extension != ".jpeg" && extension != ".JPG" && extension != ".JPEG")
        return Usage("frame writes JPEG pictures only: name the output .jpg, not " + output +
                     " (muravel convert writes other formats)");
    if (!MayWriteOutput(output, overwrite)) return kStatusOutputKept;
    CComponent::TConverter c = component.CreateConverter();
    TORVConverterErrorCode code = ORV_CONVERTER_ERROR_SUCCESS;
    if (FAILED(c.streams->Open(ToBstr(input).Get()))) {
        c.progress->GetConverterLastError(&code);
        return ReportOpenFailure(input, code);
    }
    ULONG videoStreams = 0;
    c.info->GetInputVideoStreamCount(&videoStreams);
    if (videoStreams == 0) {
        std::cerr << "muravel: " << input << " has no video: there is no picture to take\n";
        return kStatusFailed;
    }
    double duration = 0;
    c.streams->get_Duration(&duration);
    if (duration > 0 && time >= duration)
        return Usage(MediaTimeText(time) + " is past the end of " + input + " (" +
                     MediaTimeText(duration) + ")");
    if (FAILED(c.streams->SaveFrame(ToBstr(output).Get(), time))) {
        std::cerr << "muravel: no picture could be taken at " << MediaTimeText(time) << " of "
                  << input << "\n";
        return kStatusFailed;
    }
    std::cerr << "frame at " << MediaTimeText(time) << " of " << input << " -> " << output << "\n";
    return kStatusDone;
}

}  // namespace muravel_cli
