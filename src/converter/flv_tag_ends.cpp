#include "converter/flv_tag_ends.h"

#include <algorithm>

#include "converter/file_bytes.h"
#include "media/av_libs.h"

namespace {

// Enough for the last tags of each kind, and for a whole key frame of a large picture before a
// cut one.
constexpr std::size_t kTailBytes = 1 << 20;
constexpr std::size_t kTagHeaderBytes = 11;
constexpr std::size_t kSizeFieldBytes = 4;
constexpr std::uint8_t kAudioTag = 8;
constexpr std::uint8_t kVideoTag = 9;
constexpr std::uint8_t kScriptTag = 18;

bool IsTagType(std::uint8_t type) {
    type &= 0x1F;  // the upper bits mark filtered (encrypted) tags
    return type == kAudioTag || type == kVideoTag || type == kScriptTag;
}

// The start of the whole tag whose size field ends at `end`, when the field and the tag's own
// header agree; nullopt otherwise.
std::optional<std::size_t> TagBefore(std::span<const std::uint8_t> tail, std::size_t end) {
    if (end < kSizeFieldBytes + kTagHeaderBytes) return std::nullopt;
    const std::uint32_t size = BigEndian(&tail[end - kSizeFieldBytes], 4);
    if (size < kTagHeaderBytes || size > end - kSizeFieldBytes) return std::nullopt;
    const std::size_t start = end - kSizeFieldBytes - size;
    if (!IsTagType(tail[start]) || BigEndian(&tail[start + 1], 3) != size - kTagHeaderBytes ||
        BigEndian(&tail[start + 8], 3) != 0)
        return std::nullopt;
    return start;
}

std::int64_t TagTime(const std::uint8_t* tag) {
    // 24 bits, then the upper 8 bits of a signed 32-bit count.
    const std::uint32_t time = BigEndian(tag + 4, 3) | std::uint32_t(tag[7]) << 24;
    return static_cast<std::int32_t>(time);
}

double FrameSeconds(const AVStream& stream) {
    const AVCodecParameters& codec = *stream.codecpar;
    if (codec.codec_type == AVMEDIA_TYPE_VIDEO) {
        const AVRational rate = stream.avg_frame_rate;
        return rate.num > 0 && rate.den > 0 ? static_cast<double>(rate.den) / rate.num : 0.0;
    }
    return codec.frame_size > 0 && codec.sample_rate > 0
               ? static_cast<double>(codec.frame_size) / codec.sample_rate
               : 0.0;
}

// The end of a kind's last tag from the file's start, when it has a stream and a tag.
std::optional<double> KindEnd(const AVFormatContext& context, std::int32_t streamIndex,
                              std::optional<std::int64_t> time) {
    if (!time || streamIndex < 0 || static_cast<unsigned>(streamIndex) >= context.nb_streams)
        return std::nullopt;
    const double start = context.start_time != AV_NOPTS_VALUE
                             ? static_cast<double>(context.start_time) / AV_TIME_BASE
                             : 0.0;
    return static_cast<double>(*time) / 1000.0 + FrameSeconds(*context.streams[streamIndex]) -
           start;
}

}  // namespace

std::optional<TFlvTagEnds> FindFlvTagEnds(std::span<const std::uint8_t> tail) {
    // The last place where a whole tag ends and a tag (or the file's end) follows.
    std::optional<std::size_t> tag;
    std::size_t end = tail.size();
    for (; end >= kSizeFieldBytes + kTagHeaderBytes; --end) {
        if (end < tail.size() && !IsTagType(tail[end])) continue;
        if ((tag = TagBefore(tail, end))) break;
    }
    if (!tag) return std::nullopt;
    TFlvTagEnds ends;
    ends.wholeEnd = end;
    for (; tag && !(ends.videoTime && ends.audioTime); tag = TagBefore(tail, *tag)) {
        const std::uint8_t type = tail[*tag] & 0x1F;
        if (type == kVideoTag && !ends.videoTime) ends.videoTime = TagTime(&tail[*tag]);
        if (type == kAudioTag && !ends.audioTime) ends.audioTime = TagTime(&tail[*tag]);
    }
    return ends;
}

std::optional<TCutInput> CheckFlvTagEnds(const CMediaInputFile& input, std::int64_t fileSize,
                                         TInputProperties& properties) {
    const TFileTail tail =
        ReadFileTail(input.Utf8Name(), static_cast<std::uint64_t>(fileSize), kTailBytes);
    const std::optional<TFlvTagEnds> ends = FindFlvTagEnds(tail.bytes);
    if (!ends) return std::nullopt;
    const AVFormatContext& context = *input.Context();
    const std::optional<double> video =
        KindEnd(context, properties.m_nInputVideoStreamIndex, ends->videoTime);
    const std::optional<double> audio =
        KindEnd(context, properties.m_nInputAudioStreamIndex, ends->audioTime);
    if (!video && !audio) return std::nullopt;
    const double reached = std::max(video.value_or(0.0), audio.value_or(0.0));
    const std::optional<TCutInput> cut = ReachShortOfClaim(properties.m_dDuration, reached);
    if (cut) {
        properties.m_dDuration = cut->reached;
    } else if (ends->wholeEnd == tail.bytes.size()) {
        if (video) properties.m_dClaimedVideoLength = *video;
        if (audio) properties.m_dClaimedAudioLength = *audio;
    }
    return cut;
}
