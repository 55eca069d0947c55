/*
 * Works out how much of an MP3's playing time its bytes still cover. CheckMp3StreamBytes drives
 * the rest: the file's head gives the first frame's position and the announced byte count, the
 * tail gives the tags to leave out, and the bytes in between become a share of the time. The
 * helpers keep no state and parse spans, whose size is compared with an offset before it is used,
 * since offsets may come from file data.
 */
#include "converter/mp3_reach.h"

#include <algorithm>
#include <cstring>

#include "converter/file_bytes.h"

namespace {

constexpr std::size_t kHeadBytes = std::size_t{64} * 1024;
constexpr std::size_t kTailBytes = std::size_t{64} * 1024;
constexpr std::size_t kId3v1Bytes = 128;
constexpr std::size_t kApeFooterBytes = 32;
// A VBRI header sits 36 bytes into its frame whatever the version and channel mode, unlike a Xing
// header, whose place XingOffset computes.
constexpr std::size_t kVbriOffset = 4 + 32;
// The first frame is looked for this far past the ID3v2 tag (a few padding bytes).
constexpr std::size_t kFrameSearchBytes = 4096;

bool Holds(std::span<const std::uint8_t> bytes, std::size_t at, const char* text) {
    const std::size_t length = std::strlen(text);
    return at + length <= bytes.size() && std::memcmp(&bytes[at], text, length) == 0;
}

std::uint32_t LittleEndian(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

std::size_t Id3v2End(std::span<const std::uint8_t> head) {
    if (head.size() < 10 || !Holds(head, 0, "ID3")) return 0;
    // Seven bits per size byte: 0, 0, 2, 1 means 2 * 128 + 1 = 257, so the tag ends at 267, or at
    // 277 with a footer.
    const std::size_t size = std::size_t{head[6]} << 21 | std::size_t{head[7]} << 14 |
                             std::size_t{head[8]} << 7 | head[9];
    return 10 + size + ((head[5] & 0x10) ? 10 : 0);
}

// A layer III frame header at `at`.
bool IsLayer3Frame(std::span<const std::uint8_t> bytes, std::size_t at) {
    if (at + 4 > bytes.size() || bytes[at] != 0xFF || (bytes[at + 1] & 0xE0) != 0xE0) return false;
    const int version = (bytes[at + 1] >> 3) & 3;
    const int layer = (bytes[at + 1] >> 1) & 3;
    const int bitRate = bytes[at + 2] >> 4;
    const int rate = (bytes[at + 2] >> 2) & 3;
    // Reserved codes are turned down so that stray bytes are less easily taken for a frame. FF FB
    // 90 passes: version 3, layer 1 (which means III), bit rate 9, rate 0.
    return version != 1 && layer == 1 && bitRate != 15 && rate != 3;
}

// Where the Xing header of the frame at `at` sits: after the side information.
std::size_t XingOffset(std::span<const std::uint8_t> bytes, std::size_t at) {
    const bool mpeg1 = ((bytes[at + 1] >> 3) & 3) == 3;
    const bool mono = (bytes[at + 3] >> 6) == 3;
    // MPEG-1 stereo gives 36, MPEG-1 mono and MPEG-2 stereo 21, MPEG-2 mono 13. Reading at + 3
    // relies on IsLayer3Frame having accepted this position.
    return 4 + (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
}

std::optional<TMp3StreamHeader> ReadXing(std::span<const std::uint8_t> head, std::size_t at) {
    constexpr std::uint32_t kFrames = 1;
    constexpr std::uint32_t kBytes = 2;
    constexpr std::uint32_t kToc = 4;
    if (at + 8 > head.size()) return std::nullopt;
    const std::uint32_t flags = BigEndian(&head[at + 4], 4);
    // An absent optional field moves the later ones forward: with flags 7 the byte count is at 12
    // and the table at 16, without the frame count at 8 and 12.
    std::size_t field = at + 8 + ((flags & kFrames) ? 4 : 0);
    if (!(flags & kBytes) || field + 4 > head.size()) return std::nullopt;
    TMp3StreamHeader header;
    header.bytes = BigEndian(&head[field], 4);
    field += 4;
    // A table that runs past the head is dropped, but the byte count stays usable.
    if ((flags & kToc) && field + 100 <= head.size()) {
        header.toc.emplace();
        std::copy_n(&head[field], 100, header.toc->begin());
    }
    return header;
}

}  // namespace

std::optional<TMp3StreamHeader> ReadMp3StreamHeader(std::span<const std::uint8_t> head) {
    std::size_t at = Id3v2End(head);
    const std::size_t last = std::min(head.size(), at + kFrameSearchBytes);
    while (at < last && !IsLayer3Frame(head, at)) ++at;
    // Also the way out when the ID3v2 tag reaches past the head.
    if (at >= last) return std::nullopt;
    std::optional<TMp3StreamHeader> header;
    const std::size_t xing = at + XingOffset(head, at);
    if (Holds(head, xing, "Xing") || Holds(head, xing, "Info")) {
        header = ReadXing(head, xing);
    } else if (Holds(head, at + kVbriOffset, "VBRI") && at + kVbriOffset + 14 <= head.size()) {
        header.emplace();
        header->bytes = BigEndian(&head[at + kVbriOffset + 10], 4);
    }
    // Mp3ReachedShare divides by the count, so a zero must not leave here.
    if (!header || header->bytes == 0) return std::nullopt;
    header->dataAt = at;
    return header;
}

std::uint64_t Mp3TrailingTagBytes(std::span<const std::uint8_t> tail) {
    std::uint64_t tags = 0;
    if (tail.size() >= kId3v1Bytes && Holds(tail, tail.size() - kId3v1Bytes, "TAG"))
        tags += kId3v1Bytes;
    if (tail.size() >= tags + kApeFooterBytes) {
        const std::size_t footer = tail.size() - tags - kApeFooterBytes;
        if (Holds(tail, footer, "APETAGEX")) {
            // The size counts the items and the footer; a header of its own comes in front.
            const std::uint32_t flags = LittleEndian(&tail[footer + 20]);
            // After an ID3v1 tag, a size of 200 with the header flag gives 128 + 200 + 32 = 360.
            tags += LittleEndian(&tail[footer + 12]) + ((flags & 0x80000000u) ? 32 : 0);
        }
    }
    return tags;
}

double Mp3ReachedShare(const TMp3StreamHeader& header, std::uint64_t held) {
    const double bytes = std::min(1.0, static_cast<double>(held) / header.bytes);
    if (!header.toc) return bytes;
    // The table tells at each percent of the time the share of the bytes, in 256ths.
    const std::array<std::uint8_t, 100>& toc = *header.toc;
    // Half the bytes give position 128; with 120 in the table at 40 percent and 136 at 41, the
    // result is (40 + 8 / 16) / 100 = 0.405.
    const double position = bytes * 256.0;
    for (int percent = 99; percent >= 0; --percent) {
        if (toc[percent] > position) continue;
        const double next = percent == 99 ? 256.0 : toc[percent + 1];
        const double span = next - toc[percent];
        const double within = span > 0.0 ? (position - toc[percent]) / span : 0.0;
        return std::min(1.0, (percent + within) / 100.0);
    }
    return bytes;
}

std::optional<TCutInput> CheckMp3StreamBytes(const CMediaInputFile& input, std::int64_t fileSize,
                                             TInputProperties& properties) {
    const auto size = static_cast<std::uint64_t>(fileSize);
    const std::optional<TMp3StreamHeader> header =
        ReadMp3StreamHeader(ReadFileBytes(input.Utf8Name(), 0, kHeadBytes));
    if (!header || header->dataAt >= size) return std::nullopt;
    const TFileTail tail = ReadFileTail(input.Utf8Name(), size, kTailBytes);
    const std::uint64_t tags = Mp3TrailingTagBytes(tail.bytes);
    // Tags that claim the whole data area leave zero held bytes; a plain subtraction would wrap
    // around.
    const std::uint64_t end = size > header->dataAt + tags ? size - tags : header->dataAt;
    const std::uint64_t held = end - header->dataAt;
    if (held >= header->bytes) return std::nullopt;
    const std::optional<TCutInput> cut = ReachShortOfClaim(
        properties.m_dDuration, properties.m_dDuration * Mp3ReachedShare(*header, held));
    if (cut) properties.m_dDuration = cut->reached;
    return cut;
}
