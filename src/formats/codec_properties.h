// What the component reads from an input codec: the audio bit rate it reports, the output format
// that matches the codec, whether the codec must be refused, and the text of an unknown codec's
// tag. Codecs are TORVMediaCodecType values (see codec_ids.h for the translation).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "muravel/enums.h"

// Bit rate of an audio stream: computed from channels and sample rate for the PCM codecs of
// 8, 16, 24 and 32 bits, otherwise `bitRate` as the decoder reports it. The result saturates at
// the limits of 32 bits.
std::int32_t AudioBitRate(TORVMediaCodecType codecId, int channels, int sampleRate,
                          std::int64_t bitRate);

// The output format that writes `codecId` again (the row whose input codec it is,
// output_formats.h); ORV_VIDEO_FORMAT_UNKNOWN / ORV_AUDIO_FORMAT_UNKNOWN when there is none.
TORVVideoFormatType VideoFormatOfCodec(TORVMediaCodecType codecId);
TORVAudioFormatType AudioFormatOfCodec(TORVMediaCodecType codecId);

// True when a codec text names protected content ("drm" or "wvp2" in any case). A null text
// (`isNull`) is never protected. Like a C string, the text ends at its first zero character.
bool IsUnsupportedCodec(std::string_view text, bool isNull = false);
inline bool IsUnsupportedCodec(const std::optional<std::string>& text) {
    return text ? IsUnsupportedCodec(std::string_view(*text)) : false;
}

// The text shown for a codec that no decoder knows, made from its four-byte tag: the four
// characters (lowest byte first) and the tag in hexadecimal when all four are printable ASCII,
// only the hexadecimal tag otherwise, and the empty text for a zero tag. Always ASCII, at most
// 31 characters.
std::string CodecTagText(std::uint32_t codecTag);

struct TDisplayAspect {
    std::int32_t x;
    std::int32_t y;
};

// The display aspect ratio of a `width` x `height` picture with the given sample aspect,
// reduced. Computed wide, so that the claims of a damaged file cannot overflow; a ratio still
// too large for 32 bits keeps its shape roughly.
TDisplayAspect DisplayAspect(int sampleAspectNum, int sampleAspectDen, int width, int height);
