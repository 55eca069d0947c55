/*
 * Cuts long tag texts before encoding and later puts the cut-off parts back into the finished
 * ID3v2 tag. ClipLameTags yields the shortened tags with their rests; AppendToId3v2Frames walks
 * the frames, matches rests by frame identifier and encodes each as its frame's encoding byte
 * says. The result is built in a new string, so a refusal leaves the caller's tag unchanged.
 */
#include "audio/mp3/id3v2_texts.h"

#include <cstdint>

#include "conversion/text_clip.h"
#include "platform/text.h"

namespace audio {

namespace {

constexpr std::size_t kHeaderBytes = 10;
constexpr std::size_t kFrameHeaderBytes = 10;
constexpr std::uint32_t kLargestSyncSafe = (1U << 28) - 1;

// Going through unsigned char keeps bytes above 0x7F from being sign-extended where char is
// signed.
std::uint32_t ByteAt(std::string_view bytes, std::size_t index) {
    return static_cast<unsigned char>(bytes[index]);
}

std::uint32_t BigEndian32(std::string_view bytes, std::size_t at) {
    return ByteAt(bytes, at) << 24 | ByteAt(bytes, at + 1) << 16 | ByteAt(bytes, at + 2) << 8 |
           ByteAt(bytes, at + 3);
}

// The lowest group goes into the last byte. With 8 bits per byte 257 becomes 00 00 01 01; with 7,
// the sync-safe form, it becomes 00 00 02 01.
void PutBigEndian32(std::string& bytes, std::size_t at, std::uint32_t value, int bitsPerByte) {
    const std::uint32_t mask = (1U << bitsPerByte) - 1;
    for (int i = 0; i < 4; ++i)
        bytes[at + 3 - i] = static_cast<char>((value >> (bitsPerByte * i)) & mask);
}

// The frame's text encoding is its first content byte: 0 Latin-1, 1 UTF-16 with a byte-order
// mark (the encoder's little-endian one).
std::optional<std::string> Encoded(std::string_view rest, char encoding) {
    std::string bytes;
    if (encoding == 0) {
        const std::optional<std::u16string> wide = platform::Utf8ToUtf16(rest);
        if (!wide) return std::nullopt;
        for (const char16_t unit : *wide) {
            // A surrogate pair is one character Latin-1 lacks: one '?' for its first half.
            if (unit >= 0xDC00 && unit <= 0xDFFF) continue;
            bytes.push_back(unit <= 0xFF ? static_cast<char>(unit) : '?');
        }
        return bytes;
    }
    if (encoding != 1) return std::nullopt;
    const std::optional<std::u16string> wide = platform::Utf8ToUtf16(rest);
    if (!wide) return std::nullopt;
    // Low byte first, with no byte-order mark: the units continue a text that already has one at
    // its start. Surrogate pairs pass through as two units.
    for (const char16_t unit : *wide) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

}  // namespace

TLameTags ClipLameTags(const TInputTags& tags) {
    TLameTags clipped{tags, {}};
    // Works in place on the copy in `clipped`. The rest must be taken before the resize, which
    // discards it; an absent or short text adds no rest.
    const auto clip = [&](TTagKind kind, TRecordText& text) {
        if (!text) return;
        const std::string_view kept = conversion::CharactersPrefix(*text, kLongestLameTag);
        if (kept.size() == text->size()) return;
        clipped.rests.push_back({kind, text->substr(kept.size())});
        text->resize(kept.size());
    };
    clip(TTagKind::kTitle, clipped.tags.m_bstrTitle);
    clip(TTagKind::kArtist, clipped.tags.m_bstrArtist);
    clip(TTagKind::kAlbum, clipped.tags.m_bstrAlbum);
    clip(TTagKind::kComment, clipped.tags.m_bstrComment);
    return clipped;
}

std::string_view Id3v2FrameOf(TTagKind kind) {
    switch (kind) {
        case TTagKind::kTitle:
            return "TIT2";
        case TTagKind::kArtist:
            return "TPE1";
        case TTagKind::kAlbum:
            return "TALB";
        case TTagKind::kYear:
            return "TYER";
        case TTagKind::kComment:
            return "COMM";
        case TTagKind::kTrack:
            return "TRCK";
    }
    return "";
}

std::optional<std::size_t> Id3v2TagSize(std::string_view header) {
    if (header.size() < kHeaderBytes || header.substr(0, 3) != "ID3" || header[3] != 3) return {};
    if ((ByteAt(header, 5) & 0xC0) != 0) return std::nullopt;
    std::size_t size = 0;
    for (std::size_t i = 6; i < kHeaderBytes; ++i) {
        if (ByteAt(header, i) > 0x7F) return std::nullopt;
        // Each byte carries seven bits: 00 00 02 01 gives 2 * 128 + 1 = 257, so the whole tag is
        // 267 bytes.
        size = size << 7 | ByteAt(header, i);
    }
    return kHeaderBytes + size;
}

std::optional<std::string> AppendToId3v2Frames(std::string_view tag,
                                               const std::vector<TClippedRest>& rests) {
    const std::optional<std::size_t> size = Id3v2TagSize(tag);
    if (!size || *size != tag.size()) return std::nullopt;
    std::string result(tag.substr(0, kHeaderBytes));
    std::size_t found = 0;
    std::size_t at = kHeaderBytes;
    // A zero byte where a frame identifier would start marks the padding.
    while (at + kFrameHeaderBytes <= tag.size() && tag[at] != '\0') {
        // Frame sizes in version 2.3 are plain 32-bit numbers, unlike the sync-safe tag size.
        const std::size_t frameSize = BigEndian32(tag, at + 4);
        // An empty frame would have no encoding byte to read below.
        if (frameSize == 0 || at + kFrameHeaderBytes + frameSize > tag.size()) return std::nullopt;
        std::string frame(tag.substr(at, kFrameHeaderBytes + frameSize));
        for (const TClippedRest& rest : rests) {
            if (frame.compare(0, 4, Id3v2FrameOf(rest.kind)) != 0) continue;
            const std::optional<std::string> more = Encoded(rest.rest, frame[kFrameHeaderBytes]);
            if (!more) return std::nullopt;
            frame += *more;
            ++found;
        }
        PutBigEndian32(frame, 4, static_cast<std::uint32_t>(frame.size() - kFrameHeaderBytes), 8);
        result += frame;
        // Advances by the old frame size, because `at` indexes the input and not the longer
        // result.
        at += kFrameHeaderBytes + frameSize;
    }
    // Counts appends, not rests: for a single rest, both a missing frame (0) and a repeated one
    // (2) are refused.
    if (found != rests.size()) return std::nullopt;
    result += tag.substr(at);  // the padding
    // Four sync-safe bytes hold 28 bits; a larger size would lose its top bits.
    if (result.size() - kHeaderBytes > kLargestSyncSafe) return std::nullopt;
    PutBigEndian32(result, 6, static_cast<std::uint32_t>(result.size() - kHeaderBytes), 7);
    return result;
}

}  // namespace audio
