#include "converter/input_probe.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <optional>
#include <utility>

#include "converter/media_input_file.h"
#include "formats/codec_ids.h"
#include "formats/codec_properties.h"
#include "media/av_libs.h"
#include "media/file_input.h"
#include "media/input_formats.h"
#include "media/media_length.h"
#include "platform/environment.h"
#include "platform/path_text.h"
#include "platform/text.h"

namespace {

// The media libraries' text, made well formed as the interfaces will hand it out.
std::string TextFromMedia(std::string_view text) { return platform::Utf8Lossy(text); }

// The file name without directory and extension, as the default title.
std::u16string TitleOfFileName(std::u16string_view fileName) {
    const std::size_t slash = fileName.find_last_of(u"/\\");
    std::u16string_view name =
        slash == std::u16string_view::npos ? fileName : fileName.substr(slash + 1);
    const std::size_t dot = name.find_last_of(u'.');
    if (dot != std::u16string_view::npos) name = name.substr(0, dot);
    return std::u16string(name);
}

// A tag of the input's own, or empty; the keys match without regard to case.
std::string InputTag(const AVFormatContext& context, const char* key) {
    const AVDictionaryEntry* entry =
        media::GetAvUtilLib().av_dict_get(context.metadata, key, nullptr, 0);
    return entry && entry->value ? std::string(entry->value) : std::string();
}

// The number a tag begins with ("2019-05-01" gives 2019, "3/12" gives 3), 0 when there is none
// or it is out of range.
std::int32_t LeadingNumber(std::string_view text, std::int32_t largest) {
    std::int64_t value = 0;
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    const std::size_t first = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && value <= largest; ++i)
        value = value * 10 + (text[i] - '0');
    return i > first && value <= largest ? static_cast<std::int32_t>(value) : 0;
}

std::int32_t CurrentLocalYear() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    return local.tm_year + 1900;
}

// Frames per second from the stream's frame duration, the inverse of its average frame rate
// (of its base rate when no average is known).
double StreamFrameRate(const AVStream& stream) {
    AVRational rate = stream.avg_frame_rate;
    if (rate.num == 0 && rate.den == 0) rate = stream.r_frame_rate;
    const double frameDuration = static_cast<double>(rate.den) / static_cast<double>(rate.num);
    return std::abs(frameDuration) > 0.00001 ? 1.0 / frameDuration : 0.0;
}

// The decoder's name, else a name for what has no decoder: the codec tag's text.
std::string MakeCodecText(const AVCodecParameters& parameters) {
    const media::CAVCodecFunctions& avcodec = media::GetAvCodecLib();
    if (const AVCodec* decoder = avcodec.avcodec_find_decoder(parameters.codec_id))
        return TextFromMedia(decoder->name ? decoder->name : "");
    if (parameters.codec_id == kMpeg2TransportStreamCodecId) return "mpeg2ts";
    return TextFromMedia(CodecTagText(parameters.codec_tag));
}

TORVVideoStreamOptions EmptyVideoRecord() {
    TORVVideoStreamOptions record{};
    record.nId = -1;
    record.nIndex = -1;
    record.nFormatType = ORV_VIDEO_FORMAT_UNKNOWN;
    return record;
}

TORVAudioStreamOptions EmptyAudioRecord() {
    TORVAudioStreamOptions record{};
    record.nId = -1;
    record.nIndex = -1;
    record.nFormatType = ORV_AUDIO_FORMAT_UNKNOWN;
    return record;
}

std::int32_t Clamp32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// The sample aspect of the best video stream, upright like its size.
void ProbeSampleAspect(const AVStream& stream, bool turned, TInputProperties& properties) {
    AVRational aspect = stream.codecpar->sample_aspect_ratio;
    if (aspect.num == 0) aspect = stream.sample_aspect_ratio;
    // A damaged file may claim a negative aspect: it counts as a missing one.
    if (aspect.num <= 0 || aspect.den <= 0) aspect = AVRational{1, 1};
    if (turned) std::swap(aspect.num, aspect.den);
    properties.m_nSampleAspectNum = aspect.num;
    properties.m_nSampleAspectDen = aspect.den;
    const TDisplayAspect dar =
        DisplayAspect(aspect.num, aspect.den, properties.m_nOriginalVideoWidth,
                      properties.m_nOriginalVideoHeight);
    properties.m_nOriginalVideoDARx = dar.x;
    properties.m_nOriginalVideoDARy = dar.y;
}

// Lists the video stream `number`; the best one also gives the video properties.
void ProbeVideoStream(const AVStream& stream, std::int32_t number, bool best, std::int64_t fileSize,
                      TInputProbe& probe) {
    const AVCodecParameters& codec = *stream.codecpar;
    const TORVMediaCodecType codecId = OrvCodecIdFromAVCodecId(codec.codec_id);
    const double frameRate = StreamFrameRate(stream);
    std::string codecText = MakeCodecText(codec);
    // A quarter-turned stream is reported, and converted, at its upright size.
    const int rotation = StreamDisplayRotation(stream);
    const bool turned = SwapsWidthAndHeight(rotation);
    const std::int32_t width = turned ? codec.height : codec.width;
    const std::int32_t height = turned ? codec.width : codec.height;
    if (best) {
        TInputProperties& properties = probe.properties;
        probe.videoRotation = rotation;
        properties.m_nInputVideoStreamIndex = number;
        properties.m_nOriginalVideoCodecId = codecId;
        properties.m_nOriginalVideoBitrate = Clamp32(codec.bit_rate);
        if (properties.m_nOriginalVideoBitrate == 0 && properties.m_dDuration > 0.0 && fileSize > 0)
            properties.m_nOriginalVideoBitrate = Clamp32(static_cast<std::int64_t>(
                static_cast<double>(fileSize) * 8.0 / properties.m_dDuration));
        properties.m_nOriginalVideoWidth = width;
        properties.m_nOriginalVideoHeight = height;
        properties.m_dOriginalVideoFrameRate = frameRate;
        properties.m_bstrOriginalVideoCodec = codecText;
        ProbeSampleAspect(stream, turned, properties);
    }
    TVideoStreamEntry entry{EmptyVideoRecord(), codecText};
    entry.options.nId = stream.id;
    entry.options.nIndex = stream.index;
    entry.options.nWidth = width;
    entry.options.nHeight = height;
    entry.options.nBitRate = Clamp32(codec.bit_rate);
    entry.options.dFrameRate = frameRate;
    entry.options.nPixelFormat = codec.format;
    entry.options.nNativeFormatType = codecId;
    entry.options.nFormatType = VideoFormatOfCodec(codecId);
    auto& list = probe.properties.m_inputStreams.video;
    list.insert(best ? list.begin() : list.end(), std::move(entry));
}

// Lists the audio stream `number`; the best one also gives the audio properties. A best stream
// without codec text gives only that text, and a stream without bit rate, sample rate and
// channels is no entry.
void ProbeAudioStream(const AVStream& stream, std::int32_t number, bool best, TInputProbe& probe) {
    const AVCodecParameters& codec = *stream.codecpar;
    const TORVMediaCodecType codecId = OrvCodecIdFromAVCodecId(codec.codec_id);
    std::string codecText = MakeCodecText(codec);
    const std::int32_t channels = codec.ch_layout.nb_channels;
    const std::int32_t bitRate = AudioBitRate(codecId, channels, codec.sample_rate, codec.bit_rate);
    if (best) {
        TInputProperties& properties = probe.properties;
        properties.m_bstrOriginalAudioCodec = codecText;
        if (codecText.empty()) return;
        properties.m_nInputAudioStreamIndex = number;
        properties.m_nOriginalAudioSampleRate = codec.sample_rate;
        properties.m_nOriginalAudioChannels = channels;
        properties.m_nOriginalAudioBitrate = bitRate;
        properties.m_nOriginalAudioCodecId = codecId;
    }
    TAudioStreamEntry entry{EmptyAudioRecord(), codecText};
    entry.options.nId = stream.id;
    entry.options.nIndex = stream.index;
    entry.options.nBitRate = bitRate;
    entry.options.nSampleRate = codec.sample_rate;
    entry.options.nChannels = channels;
    entry.options.nSampleFormat = codec.format;
    entry.options.nNativeFormatType = codecId;
    entry.options.nFormatType = AudioFormatOfCodec(codecId);
    if (entry.options.nBitRate == 0 && entry.options.nSampleRate == 0 &&
        entry.options.nChannels == 0)
        return;
    auto& list = probe.properties.m_inputStreams.audio;
    list.insert(best ? list.begin() : list.end(), std::move(entry));
}

// The input's own tags come first; the defaults fill only what it lacks.
TInputTags ProbeTags(const AVFormatContext& context, std::u16string_view name) {
    TInputTags tags;
    const std::string title = InputTag(context, "title");
    tags.m_bstrTitle =
        title.empty() ? platform::Utf16ToUtf8Lossy(TitleOfFileName(name)) : TextFromMedia(title);
    tags.m_bstrArtist = TextFromMedia(InputTag(context, "artist"));
    tags.m_bstrAlbum = TextFromMedia(InputTag(context, "album"));
    tags.m_nYear = LeadingNumber(InputTag(context, "date"), 9999);
    if (tags.m_nYear == 0) tags.m_nYear = LeadingNumber(InputTag(context, "year"), 9999);
    if (tags.m_nYear == 0) tags.m_nYear = CurrentLocalYear();
    const std::string comment = InputTag(context, "comment");
    tags.m_bstrComment = comment.empty() ? DefaultCommentText() : TextFromMedia(comment);
    tags.m_nTrack = LeadingNumber(InputTag(context, "track"), INT32_MAX);
    return tags;
}

// What the container claims of the stream `index`'s length: its own, else the container's.
double ClaimedLength(const CMediaInputFile& input, unsigned index, double containerLength) {
    if (input.TellsOwnLength(index))
        if (const std::optional<double> own =
                media::OwnStreamLength(*input.Context()->streams[index]))
            return *own;
    return containerLength > 0.0 ? containerLength : -1.0;
}

void ProbeOpenedInput(const CMediaInputFile& input, std::u16string_view name, TInputProbe& probe) {
    AVFormatContext& context = *input.Context();
    const media::CAVFormatFunctions& avformat = media::GetAvFormatLib();
    TInputProperties& properties = probe.properties;
    properties.m_bstrOriginalFileFormat =
        TextFromMedia(context.iformat->name ? context.iformat->name : "");
    properties.m_dDuration = static_cast<double>(context.duration) / 1000000.0;
    if (properties.m_dDuration < 0.0) {
        properties.m_dDuration = -1.0;
        probe.durationFixed = true;
    }

    const int bestVideo =
        avformat.av_find_best_stream(&context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int bestAudio =
        avformat.av_find_best_stream(&context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    const std::int64_t fileSize = context.pb ? avformat.avio_size(context.pb) : 0;
    for (unsigned i = 0; i < context.nb_streams; ++i) {
        const AVStream& stream = *context.streams[i];
        const auto number = static_cast<std::int32_t>(i);
        if (stream.codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            ProbeVideoStream(stream, number, number == bestVideo, fileSize, probe);
        else if (stream.codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            ProbeAudioStream(stream, number, number == bestAudio, probe);
    }
    if (properties.m_nInputVideoStreamIndex != -1)
        properties.m_dClaimedVideoLength =
            ClaimedLength(input, static_cast<unsigned>(properties.m_nInputVideoStreamIndex),
                          properties.m_dDuration);
    if (properties.m_nInputAudioStreamIndex != -1)
        properties.m_dClaimedAudioLength =
            ClaimedLength(input, static_cast<unsigned>(properties.m_nInputAudioStreamIndex),
                          properties.m_dDuration);
    probe.cut = CheckCutInput(input, fileSize, properties);
    probe.tags = ProbeTags(context, name);
}

}  // namespace

std::string DescribeRefusedDemuxer(std::string_view demuxerNames) {
    struct TKind {
        std::string_view demuxer;
        std::string_view what;
    };
    static constexpr TKind kKinds[] = {
        {"hls", "a playlist (hls), which names other files"},
        {"concat", "a list of files (ffconcat), which names other files"},
        {"dash", "a manifest (dash), which names other files"},
        {"webm_dash_manifest", "a manifest (webm_dash_manifest), which names other files"},
        {"imf", "a composition (imf), which names other files"},
        {"image2", "a picture sequence (image2), which names other files"},
        {"vobsub", "a subtitle index (vobsub), which names another file"},
        {"sdp", "a stream description (sdp), which names a network source"},
        {"rtsp", "a stream description (rtsp), which names a network source"},
        {"ffmetadata", "a metadata text (ffmetadata), which holds no media"},
    };
    const std::string_view first = demuxerNames.substr(0, demuxerNames.find(','));
    for (const TKind& kind : kKinds)
        if (kind.demuxer == first) return std::string(kind.what);
    return "of a format not taken (" + std::string(demuxerNames) + ")";
}

std::string DefaultCommentText() {
    // Set to nothing, it leaves the comment out.
    if (const auto configured = platform::EnvironmentVariable("MURAVEL_DEFAULT_COMMENT"))
        return platform::Utf8Lossy(*configured);
    return "https://muravel.dev";
}

TInputProbe ProbeInputFile(std::u16string_view name) {
    TInputProbe probe;
    // A name that is no valid text is left to OpenFile, which refuses it.
    if (const std::optional<std::string> utf8 = platform::Utf16ToUtf8(name)) {
        if (const std::optional<TORVConverterErrorCode> problem =
                InputFileProblem(platform::Utf8Path(*utf8))) {
            probe.outcome = TInputProbeOutcome::kNoReadableFile;
            probe.refusal = *problem;
            return probe;
        }
        probe.stamp = StampOf(platform::Utf8Path(*utf8));
    }
    // The probe reads the first bytes through the file protocol alone: a refused demuxer is named,
    // never run.
    if (const std::optional<std::string> utf8 = platform::Utf16ToUtf8(name)) {
        std::string demuxer = media::ProbeDemuxerName(*utf8);
        if (!demuxer.empty() && !media::IsAllowedDemuxer(demuxer)) {
            probe.outcome = TInputProbeOutcome::kRefusedFormat;
            probe.refusal = ORV_CONVERTER_ERROR_INVALID_INPUT_FILE_NAME;
            probe.refusedDemuxer = std::move(demuxer);
            return probe;
        }
    }
    CMediaInputFile input;
    // The name must end where its length says: it may hold zero characters.
    const std::u16string terminatedName(name);
    if (input.OpenFile(terminatedName.c_str()) != S_OK) {
        probe.outcome = TInputProbeOutcome::kNoMedia;
        return probe;
    }
    ProbeOpenedInput(input, name, probe);
    return probe;
}
