/*
 * Measures how far a FLAC file's audio reaches by reading only its two ends. The head gives the
 * sample rate, block size and total sample count; the tail is searched backwards for the last
 * frame header that passes its checks. That frame's position in samples, divided by the rate, is
 * the reach, which is then compared with the duration already in the properties. The parsing works
 * on byte spans alone, and only CheckFlacFrames touches the file and the properties.
 */
#include "converter/flac_reach.h"

#include <algorithm>
#include <utility>

#include "converter/file_bytes.h"

namespace {

// An ID3v2 tag that fills this much pushes STREAMINFO out of the head, and the check then gives no
// finding.
constexpr std::size_t kHeadBytes = std::size_t{64} * 1024;
// Many frames of any block size the format allows.
constexpr std::size_t kTailBytes = std::size_t{256} * 1024;
constexpr std::size_t kStreamInfoBytes = 34;
// Four fixed bytes, up to seven for the coded number, two for the block size, two for the sample
// rate and one for the CRC-8.
constexpr std::size_t kLongestFrameHeader = 16;

// Where an ID3v2 tag in front of the stream ends; 0 without one.
std::size_t Id3v2End(std::span<const std::uint8_t> head) {
    if (head.size() < 10 || head[0] != 'I' || head[1] != 'D' || head[2] != '3') return 0;
    // Each size byte carries seven bits, and the sum leaves out the tag's own 10-byte header: the
    // bytes 0, 0, 2, 1 make 257, so the tag ends at 267. Flag 0x10 announces a footer of another
    // 10 bytes.
    const std::size_t size = std::size_t{head[6]} << 21 | std::size_t{head[7]} << 14 |
                             std::size_t{head[8]} << 7 | head[9];
    return 10 + size + ((head[5] & 0x10) ? 10 : 0);
}

// The header checksum of FLAC: polynomial 0x07, starting at zero, highest bit first.
std::uint8_t Crc8(std::span<const std::uint8_t> bytes) {
    std::uint8_t crc = 0;
    for (const std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

// The UTF-8-like coded number at `at` (up to 36 bits in 7 bytes) and its length.
std::optional<std::pair<std::uint64_t, std::size_t>> CodedNumber(
    std::span<const std::uint8_t> bytes, std::size_t at) {
    const std::uint8_t first = bytes[at];
    std::size_t length = 1;
    while (length <= 7 && (first & (0x80u >> (length - 1)))) ++length;
    if (length == 2 || length > 7) return std::nullopt;  // a continuation byte, or too long
    const std::size_t extra = length == 1 ? 0 : length - 1;
    if (at + extra >= bytes.size()) return std::nullopt;
    std::uint64_t value = extra == 0 ? first : first & (0x7Fu >> extra);
    for (std::size_t i = 1; i <= extra; ++i) {
        if ((bytes[at + i] & 0xC0) != 0x80) return std::nullopt;
        value = value << 6 | (bytes[at + i] & 0x3F);
    }
    return std::make_pair(value, extra + 1);
}

// The same scheme as Crc8 at 16 bits, with polynomial 0x8005; a FLAC frame ends with this sum over
// all its bytes before it.
std::uint16_t Crc16(std::span<const std::uint8_t> bytes) {
    std::uint16_t crc = 0;
    for (const std::uint8_t byte : bytes) {
        crc ^= static_cast<std::uint16_t>(byte << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x8005 : crc << 1);
    }
    return crc;
}

// Code 0 must be ruled out by the caller, as FrameAt does, because it would make the shift
// negative. Codes 2 to 5 double from 576 and codes 8 to 15 double from 256, so code 12 gives 4096.
// Codes 6 and 7 read the size less one from `extra`, the bytes right after the coded number.
std::uint32_t BlockSamples(int code, std::span<const std::uint8_t> extra) {
    if (code == 1) return 192;
    if (code <= 5) return 576u << (code - 2);
    if (code == 6) return extra[0] + 1u;
    if (code == 7) return BigEndian(extra.data(), 2) + 1u;
    return 256u << (code - 8);
}

// The frame whose header begins at `at`, when the header is one.
std::optional<TFlacFrame> FrameAt(std::span<const std::uint8_t> bytes, std::size_t at,
                                  const TFlacStreamInfo& info) {
    // Asking for the longest header up front keeps the fixed reads below in range; a header nearer
    // than 16 bytes to the tail's end is passed over.
    if (at + kLongestFrameHeader > bytes.size()) return std::nullopt;
    const bool variable = bytes[at + 1] & 1;
    const int blockCode = bytes[at + 2] >> 4;
    const int rateCode = bytes[at + 2] & 0x0F;
    const int channels = bytes[at + 3] >> 4;
    const int sampleSize = (bytes[at + 3] >> 1) & 7;
    // These are values the format reserves, so a match on them means audio bytes that only look
    // like a header.
    if (blockCode == 0 || rateCode == 15 || channels > 10 || sampleSize == 3 || (bytes[at + 3] & 1))
        return std::nullopt;
    const auto number = CodedNumber(bytes, at + 4);
    if (!number) return std::nullopt;
    const std::size_t blockAt = at + 4 + number->second;
    // Steps over the optional block size and sample rate fields, so that `end` comes to rest on
    // the CRC-8 byte, which the sum itself does not cover.
    std::size_t end = blockAt + (blockCode == 6 ? 1 : blockCode == 7 ? 2 : 0);
    end += rateCode == 12 ? 1 : (rateCode == 13 || rateCode == 14) ? 2 : 0;
    if (end >= bytes.size() || Crc8(bytes.subspan(at, end - at)) != bytes[end]) return std::nullopt;
    TFlacFrame frame;
    // A variable stream numbers its samples, a fixed one its frames: frame 53 with blocks of 4096
    // starts at sample 217088.
    frame.firstSample = variable ? number->first : number->first * info.blockSize;
    frame.samples = BlockSamples(blockCode, bytes.subspan(blockAt));
    const std::span<const std::uint8_t> rest = bytes.subspan(at);
    // Takes everything up to the tail's end as this one frame, with the last two bytes as its
    // CRC-16. Extra bytes after the frame therefore make it count as not whole.
    frame.whole = rest.size() > end - at + 2 &&
                  Crc16(rest.first(rest.size() - 2)) == BigEndian(&rest[rest.size() - 2], 2);
    return frame;
}

}  // namespace

std::optional<TFlacStreamInfo> ReadFlacStreamInfo(std::span<const std::uint8_t> head) {
    const std::size_t at = Id3v2End(head);
    // The length test comes first because it covers the reads after it: four bytes of marker, four
    // of block header, then the 34 of STREAMINFO. The mask drops the last-block flag, leaving the
    // block type, which must be 0.
    if (head.size() < at + 8 + kStreamInfoBytes || head[at] != 'f' || head[at + 1] != 'L' ||
        head[at + 2] != 'a' || head[at + 3] != 'C' || (head[at + 4] & 0x7F) != 0 ||
        BigEndian(&head[at + 5], 3) < kStreamInfoBytes)
        return std::nullopt;
    const std::uint8_t* info = &head[at + 8];
    TFlacStreamInfo found;
    const std::uint32_t smallest = BigEndian(info, 2);
    const std::uint32_t largest = BigEndian(info + 2, 2);
    // A fixed stream's frames are numbered in blocks of its one size.
    found.blockSize = smallest == largest ? largest : 0;
    // The rate fills the upper 20 of these 24 bits: the bytes 0A C4 42 give 44100.
    found.sampleRate = BigEndian(info + 10, 3) >> 4;
    // The count has 36 bits: the low four of byte 13, then four whole bytes.
    found.totalSamples = std::uint64_t{info[13] & 0x0Fu} << 32 | BigEndian(info + 14, 4);
    return found;
}

std::optional<TFlacFrame> LastFlacFrame(std::span<const std::uint8_t> tail,
                                        const TFlacStreamInfo& info) {
    // Going backwards makes the first header that passes the last one in the file. The decrement
    // in the condition starts the scan at size - 3, so tail[at + 1] stays in range, and a tail
    // under three bytes skips the loop.
    for (std::size_t at = tail.size() >= 2 ? tail.size() - 2 : 0; at-- > 0;) {
        if (tail[at] != 0xFF || (tail[at + 1] & 0xFE) != 0xF8) continue;
        const bool variable = tail[at + 1] & 1;
        // Without a single block size a frame number cannot be turned into a sample position.
        if (!variable && info.blockSize == 0) continue;
        const std::optional<TFlacFrame> frame = FrameAt(tail, at, info);
        // A start at or past the stream's total cannot be a real frame, so the search goes on
        // further back.
        if (frame && (info.totalSamples == 0 || frame->firstSample < info.totalSamples))
            return frame;
    }
    return std::nullopt;
}

std::optional<TCutInput> CheckFlacFrames(const CMediaInputFile& input, std::int64_t fileSize,
                                         TInputProperties& properties) {
    const std::optional<TFlacStreamInfo> info =
        ReadFlacStreamInfo(ReadFileBytes(input.Utf8Name(), 0, kHeadBytes));
    // Without a total there is no claim to fall short of, and the rate is a divisor below.
    if (!info || info->totalSamples == 0 || info->sampleRate == 0) return std::nullopt;
    const TFileTail tail =
        ReadFileTail(input.Utf8Name(), static_cast<std::uint64_t>(fileSize), kTailBytes);
    const std::optional<TFlacFrame> frame = LastFlacFrame(tail.bytes, *info);
    if (!frame) return std::nullopt;
    // The stream's last frame, or a whole frame the file ends with: the data reaches its end;
    // a frame the file cuts is lost, and the data reaches its first sample.
    const std::uint64_t end = frame->firstSample + frame->samples;
    if (end >= info->totalSamples) return std::nullopt;
    const std::uint64_t sample = frame->whole ? end : frame->firstSample;
    // With 441000 samples claimed at 44100 Hz and a last frame that is cut and starts at sample
    // 217088, the reach is about 4.92 s of 10 s.
    const double reached = static_cast<double>(sample) / info->sampleRate;
    // The libraries' length is STREAMINFO's count, as the honest file's.
    const std::optional<TCutInput> cut = ReachShortOfClaim(properties.m_dDuration, reached);
    // The duration is lowered only on a finding; a shortfall within the slack leaves it alone.
    if (cut) properties.m_dDuration = cut->reached;
    return cut;
}
