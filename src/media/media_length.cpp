/*
 * Works out how many seconds the video and the audio of a file last. MeasureFileLengths opens and
 * probes the file, then takes the declared lengths through ContainerLengths, or reads the packets
 * through PacketLengths when the duration was only estimated from the bit rate. Both ways feed
 * KeepLonger, which starts from the -1 defaults of TKindLengths, so a kind for which nothing is
 * found stays at -1.
 */
#include "media/media_length.h"

#include <algorithm>
#include <cstdio>

#include "media/av_libs.h"
#include "media/file_input.h"
#include "platform/path_text.h"

namespace media {

namespace {

// The cast comes before the multiplication, so a large count cannot overflow an integer: 180000 at
// a base of 1/90000 gives 2.0.
double Seconds(std::int64_t value, AVRational base) {
    return static_cast<double>(value) * base.num / base.den;
}

bool Known(std::int64_t value) { return value != AV_NOPTS_VALUE && value > 0; }

// "HH:MM:SS.fraction", as the Matroska muxers write it.
std::optional<double> ParseClockText(const char* text) {
    unsigned hours = 0;
    unsigned minutes = 0;
    double seconds = 0.0;
    // All three fields must convert: "00:01:02.5" gives 62.5, while "62.5" stops at the missing
    // colon and is refused.
    if (std::sscanf(text, "%u:%u:%lf", &hours, &minutes, &seconds) != 3) return std::nullopt;
    const double total = hours * 3600.0 + minutes * 60.0 + seconds;
    return total > 0.0 ? std::optional<double>(total) : std::nullopt;
}

void KeepLonger(TKindLengths& lengths, AVMediaType type, double seconds) {
    if (type == AVMEDIA_TYPE_VIDEO) lengths.video = std::max(lengths.video, seconds);
    if (type == AVMEDIA_TYPE_AUDIO) lengths.audio = std::max(lengths.audio, seconds);
}

// The end of the last packet of each kind, from the first packet's time on.
TKindLengths PacketLengths(AVFormatContext& context) {
    const CAVFormatFunctions& avformat = GetAvFormatLib();
    const CAVCodecFunctions& avcodec = GetAvCodecLib();
    TKindLengths lengths;
    AVPacket* packet = avcodec.av_packet_alloc();
    if (!packet) return lengths;
    // The context's start is in AV_TIME_BASE units and packet times are in their stream's base, so
    // both become seconds before they are subtracted.
    const double start = context.start_time != AV_NOPTS_VALUE
                             ? static_cast<double>(context.start_time) / AV_TIME_BASE
                             : 0.0;
    while (avformat.av_read_frame(&context, packet) >= 0) {
        const int index = packet->stream_index;
        const std::int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (index >= 0 && static_cast<unsigned>(index) < context.nb_streams &&
            time != AV_NOPTS_VALUE) {
            const AVStream& stream = *context.streams[index];
            // Packets may come in decoding order, so the last one read need not end last; the
            // maximum is kept.
            KeepLonger(lengths, stream.codecpar->codec_type,
                       Seconds(time + packet->duration, stream.time_base) - start);
        }
        avcodec.av_packet_unref(packet);
    }
    avcodec.av_packet_free(&packet);
    return lengths;
}

}  // namespace

std::optional<double> OwnStreamLength(const AVStream& stream) {
    if (const AVDictionaryEntry* tag =
            GetAvUtilLib().av_dict_get(stream.metadata, "DURATION", nullptr, 0);
        tag && tag->value)
        if (const std::optional<double> seconds = ParseClockText(tag->value)) return seconds;
    if (Known(stream.duration) && stream.time_base.den > 0)
        return Seconds(stream.duration, stream.time_base);
    return std::nullopt;
}

TKindLengths ContainerLengths(const AVFormatContext& context) {
    TKindLengths lengths;
    const double container =
        Known(context.duration) ? static_cast<double>(context.duration) / AV_TIME_BASE : -1.0;
    for (unsigned i = 0; i < context.nb_streams; ++i) {
        const AVStream& stream = *context.streams[i];
        // With no container length either, the -1 passed on leaves the maximum as it was.
        KeepLonger(lengths, stream.codecpar->codec_type,
                   OwnStreamLength(stream).value_or(container));
    }
    return lengths;
}

std::optional<TKindLengths> MeasureFileLengths(const std::filesystem::path& path) {
    const CAVFormatFunctions& avformat = GetAvFormatLib();
    AVFormatContext* context = nullptr;
    if (OpenFileInput(&context, platform::PathUtf8(path)) < 0) return std::nullopt;
    std::optional<TKindLengths> lengths;
    // A failed probe also ends as nullopt, and the context is closed on that path too.
    if (avformat.avformat_find_stream_info(context, nullptr) >= 0)
        lengths = context->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE
                      ? PacketLengths(*context)
                      : ContainerLengths(*context);
    avformat.avformat_close_input(&context);
    return lengths;
}

}  // namespace media
