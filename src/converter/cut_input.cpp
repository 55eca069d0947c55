/*
 * Finds out whether an opened input ends before the length its container claims, and by how much.
 * CheckCutInput picks one check by the demuxer's name: WAV compares the header's data size with
 * the bytes present, four other formats have checks of their own, and the rest go through the
 * stream index. The index and WAV checks return nullopt when nothing is missing or nothing can be
 * told. The index check needs m_dDuration filled in beforehand and lowers it on a finding, while
 * the WAV check records the header's claim instead.
 */
#include "converter/cut_input.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "converter/flac_reach.h"
#include "converter/flv_tag_ends.h"
#include "converter/matroska_reach.h"
#include "converter/mp3_reach.h"
#include "media/av_libs.h"
#include "media/wav_data_chunk.h"
#include "platform/path_text.h"

namespace {

// The value becomes a double before the multiplication, so a large timestamp cannot overflow:
// 180000 in a base of 1/90000 gives 2.0.
double Seconds(std::int64_t value, AVRational base) {
    return static_cast<double>(value) * base.num / base.den;
}

// The time a stream's data reaches when its index, read from the front of the file, points past
// the file's end: the first entry whose bytes the file does not hold. Nullopt when every entry's
// bytes are there, or the stream has no index.
std::optional<double> IndexedReach(AVStream& stream, std::int64_t fileSize, double start) {
    const media::CAVFormatFunctions& avformat = media::GetAvFormatLib();
    const int count = avformat.avformat_index_get_entries_count(&stream);
    for (int i = 0; i < count; ++i) {
        const AVIndexEntry* entry = avformat.avformat_index_get_entry(&stream, i);
        // An entry that ends exactly at the file's end is still held; one at position 900 with 200
        // bytes in a 1000-byte file is not. The container's start is subtracted because timestamps
        // need not begin at zero, and the result is kept from going negative.
        if (entry && entry->pos + entry->size > fileSize)
            return std::max(0.0, Seconds(entry->timestamp, stream.time_base) - start);
    }
    return std::nullopt;
}

std::optional<TCutInput> CheckIndex(AVFormatContext& context, std::int64_t fileSize,
                                    TInputProperties& properties) {
    if (properties.m_dDuration <= 0.0) return std::nullopt;
    // The container's start time counts in AV_TIME_BASE units, not in a stream's time base; an
    // unset one is taken as zero.
    const double start = context.start_time != AV_NOPTS_VALUE
                             ? static_cast<double>(context.start_time) / AV_TIME_BASE
                             : 0.0;
    bool cut = false;
    double reached = 0.0;
    for (unsigned i = 0; i < context.nb_streams; ++i) {
        AVStream& stream = *context.streams[i];
        const AVMediaType type = stream.codecpar->codec_type;
        // Subtitle, data and other streams have no say in how far the file reaches.
        if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO) continue;
        if (const std::optional<double> reach = IndexedReach(stream, fileSize, start)) {
            cut = true;
            reached = std::max(reached, *reach);
        } else if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0) {
            // A stream with no missing entry counts with its full duration, as the file reaches as
            // far as its longest stream. With video cut at 3 s but audio complete to the claimed
            // 10 s, nothing is reported.
            reached = std::max(reached, Seconds(stream.duration, stream.time_base));
        }
    }
    if (!cut || reached >= properties.m_dDuration - kReachSlackSeconds) return std::nullopt;
    // The claim must be copied before the next line overwrites the duration it comes from.
    const TCutInput found{properties.m_dDuration, reached};
    properties.m_dDuration = reached;
    return found;
}

// Both lengths come from bytes divided by the audio bit rate. At 1411200 bit/s, which is 176400
// bytes a second, a header that claims 1764000 bytes stands for 10 s; if only 882000 follow the
// data's offset, the reach is 5 s.
std::optional<TCutInput> CheckWavHeader(const CMediaInputFile& input, std::int64_t fileSize,
                                        TInputProperties& properties) {
    const AVFormatContext& context = *input.Context();
    // The negative test comes first, since the cast would turn -1 into a huge index.
    if (properties.m_nInputAudioStreamIndex < 0 ||
        static_cast<unsigned>(properties.m_nInputAudioStreamIndex) >= context.nb_streams)
        return std::nullopt;
    const std::int64_t bitRate =
        context.streams[properties.m_nInputAudioStreamIndex]->codecpar->bit_rate;
    if (bitRate <= 0) return std::nullopt;
    const std::optional<media::TWavDataChunk> chunk =
        media::CutWavDataChunk(platform::Utf8Path(input.Utf8Name()));
    const auto size = static_cast<std::uint64_t>(fileSize);
    // A data chunk that starts at or past the file's end gives no finding, and this also keeps the
    // unsigned subtraction below from wrapping.
    if (!chunk || chunk->offset >= size) return std::nullopt;
    const double bytesPerSecond = static_cast<double>(bitRate) / 8.0;
    const TCutInput found{static_cast<double>(chunk->bytes) / bytesPerSecond,
                          static_cast<double>(size - chunk->offset) / bytesPerSecond};
    if (found.reached >= found.claimed - kReachSlackSeconds) return std::nullopt;
    // The libraries measured the WAV by the bytes it holds: its claim is the header's.
    properties.m_dClaimedAudioLength = found.claimed;
    return found;
}

}  // namespace

std::optional<TCutInput> CheckCutInput(const CMediaInputFile& input, std::int64_t fileSize,
                                       TInputProperties& properties) {
    if (fileSize <= 0 || !input.Context()) return std::nullopt;
    const AVFormatContext& context = *input.Context();
    // A demuxer without a name is compared as an empty string, matches none of the formats and
    // ends in the index check.
    const char* format = context.iformat && context.iformat->name ? context.iformat->name : "";
    if (std::strcmp(format, "wav") == 0) return CheckWavHeader(input, fileSize, properties);
    if (std::strcmp(format, "flv") == 0) return CheckFlvTagEnds(input, fileSize, properties);
    if (std::strcmp(format, "flac") == 0) return CheckFlacFrames(input, fileSize, properties);
    if (std::strcmp(format, "mp3") == 0) return CheckMp3StreamBytes(input, fileSize, properties);
    // The comparison is with the whole name, since libavformat registers one demuxer for both
    // formats under this joined name.
    if (std::strcmp(format, "matroska,webm") == 0)
        return CheckMatroskaSegment(input, fileSize, properties);
    return CheckIndex(*input.Context(), fileSize, properties);
}

std::string CutLengthText(const TCutInput& cut) {
    char text[96];
    std::snprintf(text, sizeof text, "%.2f s of %.2f s", cut.reached, cut.claimed);
    return text;
}
