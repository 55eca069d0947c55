#include "formats/codec_properties.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <numeric>

#include "formats/output_formats.h"

namespace {

// channels x sampleRate x bitsPerSample, held within 32 bits. The product of the first two fits
// in 64 bits; the last factor is checked before it is applied.
std::int32_t PcmBitRate(int channels, int sampleRate, int bitsPerSample) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    const std::int64_t perSample = std::int64_t{channels} * sampleRate;
    if (perSample > kMax / bitsPerSample) return static_cast<std::int32_t>(kMax);
    if (perSample < kMin / bitsPerSample) return static_cast<std::int32_t>(kMin);
    return static_cast<std::int32_t>(perSample * bitsPerSample);
}

// Only ASCII letters can form the markers: no other character lower-cases to one of the letters
// in "drm" or "wvp2", and no byte of a UTF-8 sequence beyond ASCII is one, so folding ASCII bytes
// alone decides as folding the whole text would.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool ContainsFolded(std::string_view text, std::string_view marker) {
    auto it = std::search(text.begin(), text.end(), marker.begin(), marker.end(),
                          [](char a, char b) { return AsciiLower(a) == b; });
    return it != text.end();
}

// isprint of the "C" locale, independent of the process locale.
bool IsPrintable(std::uint32_t byte) { return byte >= 0x20 && byte <= 0x7e; }

}  // namespace

std::int32_t AudioBitRate(TORVMediaCodecType codecId, int channels, int sampleRate,
                          std::int64_t bitRate) {
    switch (codecId) {
        case ORV_MEDIA_CODEC_ID_PCM_S16LE:
        case ORV_MEDIA_CODEC_ID_PCM_S16BE:
        case ORV_MEDIA_CODEC_ID_PCM_U16LE:
        case ORV_MEDIA_CODEC_ID_PCM_U16BE:
            return PcmBitRate(channels, sampleRate, 16);
        case ORV_MEDIA_CODEC_ID_PCM_S8:
        case ORV_MEDIA_CODEC_ID_PCM_U8:
        case ORV_MEDIA_CODEC_ID_PCM_MULAW:
        case ORV_MEDIA_CODEC_ID_PCM_ALAW:
            return PcmBitRate(channels, sampleRate, 8);
        case ORV_MEDIA_CODEC_ID_PCM_S32LE:
        case ORV_MEDIA_CODEC_ID_PCM_S32BE:
        case ORV_MEDIA_CODEC_ID_PCM_U32LE:
        case ORV_MEDIA_CODEC_ID_PCM_U32BE:
            return PcmBitRate(channels, sampleRate, 32);
        case ORV_MEDIA_CODEC_ID_PCM_S24LE:
        case ORV_MEDIA_CODEC_ID_PCM_S24BE:
        case ORV_MEDIA_CODEC_ID_PCM_U24LE:
        case ORV_MEDIA_CODEC_ID_PCM_U24BE:
        case ORV_MEDIA_CODEC_ID_PCM_S24DAUD:
            return PcmBitRate(channels, sampleRate, 24);
        default:
            return static_cast<std::int32_t>(
                std::clamp<std::int64_t>(bitRate, std::numeric_limits<std::int32_t>::min(),
                                         std::numeric_limits<std::int32_t>::max()));
    }
}

TORVVideoFormatType VideoFormatOfCodec(TORVMediaCodecType codecId) {
    for (const TVideoFormatRow& row : VideoFormatRows())
        if (codecId != ORV_MEDIA_CODEC_ID_UNKNOWN && row.inputCodec == codecId) return row.format;
    return ORV_VIDEO_FORMAT_UNKNOWN;
}

TORVAudioFormatType AudioFormatOfCodec(TORVMediaCodecType codecId) {
    for (const TAudioFormatRow& row : AudioFormatRows())
        if (codecId != ORV_MEDIA_CODEC_ID_UNKNOWN && row.inputCodec == codecId) return row.format;
    return ORV_AUDIO_FORMAT_UNKNOWN;
}

bool IsUnsupportedCodec(std::string_view text, bool isNull) {
    if (isNull) return false;
    text = text.substr(0, text.find('\0'));
    return ContainsFolded(text, "drm") || ContainsFolded(text, "wvp2");
}

std::string CodecTagText(std::uint32_t codecTag) {
    char buffer[32] = {};
    const std::uint32_t b0 = codecTag & 0xff, b1 = (codecTag >> 8) & 0xff,
                        b2 = (codecTag >> 16) & 0xff, b3 = codecTag >> 24;
    if (IsPrintable(b0) && IsPrintable(b1) && IsPrintable(b2) && IsPrintable(b3)) {
        std::snprintf(buffer, sizeof buffer, "%c%c%c%c / 0x%04X", static_cast<int>(b0),
                      static_cast<int>(b1), static_cast<int>(b2), static_cast<int>(b3),
                      static_cast<unsigned>(codecTag));
    } else if (codecTag != 0) {
        std::snprintf(buffer, sizeof buffer, "0x%04x", static_cast<unsigned>(codecTag));
    }
    return buffer;
}

TDisplayAspect DisplayAspect(int sampleAspectNum, int sampleAspectDen, int width, int height) {
    std::int64_t x = std::int64_t{sampleAspectNum} * width;
    std::int64_t y = std::int64_t{sampleAspectDen} * height;
    if (const std::int64_t divisor = std::gcd(x, y); divisor != 0) {
        x /= divisor;
        y /= divisor;
    }
    constexpr std::int64_t kLimit = std::numeric_limits<std::int32_t>::max();
    while (x > kLimit || y > kLimit || x < -kLimit || y < -kLimit) {
        // A term that was there stays there: 0 would read as "no aspect".
        x = x / 2 != 0 ? x / 2 : x;
        y = y / 2 != 0 ? y / 2 : y;
    }
    return {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
}
