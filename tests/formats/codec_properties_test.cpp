// The rules read from an input codec: audio bit rate, matching output format, refused codecs and
// the text of an unknown codec's tag.
#include "formats/codec_properties.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

namespace {

// Checks what is derived from an input's codec and picture data by calling functions with literal
// values and comparing exact results. For the listed PCM codecs the bit rate is channels times
// sample rate times bits, and the decoder's figure is ignored; other codecs pass that figure
// through, and both paths are clamped to 32 bits. The remaining tests cover the matching output
// format, refused codec names, the text of a codec tag and the display aspect. No test depends on
// another.
TEST(AudioBitRate, PcmCodecsAreComputedFromChannelsAndRate) {
    struct TRow {
        TORVMediaCodecType codec;
        int bits;
    };
    const TRow rows[] = {
        {ORV_MEDIA_CODEC_ID_PCM_S16LE, 16},   {ORV_MEDIA_CODEC_ID_PCM_S16BE, 16},
        {ORV_MEDIA_CODEC_ID_PCM_U16LE, 16},   {ORV_MEDIA_CODEC_ID_PCM_U16BE, 16},
        {ORV_MEDIA_CODEC_ID_PCM_S8, 8},       {ORV_MEDIA_CODEC_ID_PCM_U8, 8},
        {ORV_MEDIA_CODEC_ID_PCM_MULAW, 8},    {ORV_MEDIA_CODEC_ID_PCM_ALAW, 8},
        {ORV_MEDIA_CODEC_ID_PCM_S32LE, 32},   {ORV_MEDIA_CODEC_ID_PCM_S32BE, 32},
        {ORV_MEDIA_CODEC_ID_PCM_U32LE, 32},   {ORV_MEDIA_CODEC_ID_PCM_U32BE, 32},
        {ORV_MEDIA_CODEC_ID_PCM_S24LE, 24},   {ORV_MEDIA_CODEC_ID_PCM_S24BE, 24},
        {ORV_MEDIA_CODEC_ID_PCM_U24LE, 24},   {ORV_MEDIA_CODEC_ID_PCM_U24BE, 24},
        {ORV_MEDIA_CODEC_ID_PCM_S24DAUD, 24},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(int{row.codec});
        // 12345 is the decoder's figure and must not show up: 16 bits give 2 * 44100 * 16 =
        // 1411200.
        EXPECT_EQ(AudioBitRate(row.codec, 2, 44100, 12345), 2 * 44100 * row.bits);
        // No channels means a rate of 0, not a fall back to the decoder's figure.
        EXPECT_EQ(AudioBitRate(row.codec, 0, 44100, 12345), 0);
    }
}

// PCM in the name is not enough: the planar, float and Blu-ray variants report the decoder's
// 128000, whatever the channels and sample rate say. 65535 is the number just below the first PCM
// codec.
TEST(AudioBitRate, OtherCodecsReportTheDecoderBitRate) {
    // Neighbours of the PCM groups and PCM variants outside them.
    for (TORVMediaCodecType codec :
         {ORV_MEDIA_CODEC_ID_UNKNOWN, ORV_MEDIA_CODEC_ID_PCM_ZORK,
          ORV_MEDIA_CODEC_ID_PCM_S16LE_PLANAR, ORV_MEDIA_CODEC_ID_PCM_F32LE,
          ORV_MEDIA_CODEC_ID_PCM_BLURAY, ORV_MEDIA_CODEC_ID_ADPCM_IMA_WAV, ORV_MEDIA_CODEC_ID_MP3,
          ORV_MEDIA_CODEC_ID_ANM, static_cast<TORVMediaCodecType>(65535)}) {
        SCOPED_TRACE(int{codec});
        EXPECT_EQ(AudioBitRate(codec, 2, 44100, 128000), 128000);
    }
}

TEST(AudioBitRate, SaturatesAtThirtyTwoBits) {
    // The product is about 2 to the power of 67, which overflows even 64 bits, so clamping only a
    // finished 64-bit product would come too late.
    EXPECT_EQ(AudioBitRate(ORV_MEDIA_CODEC_ID_PCM_S32LE, INT_MAX, INT_MAX, 0), INT32_MAX);
    // A negative channel count keeps its sign and stops at the lower limit.
    EXPECT_EQ(AudioBitRate(ORV_MEDIA_CODEC_ID_PCM_S32LE, INT_MIN, INT_MAX, 0), INT32_MIN);
    EXPECT_EQ(AudioBitRate(ORV_MEDIA_CODEC_ID_PCM_S8, 1, INT_MAX, 0), INT32_MAX);
    // The largest rate here that still fits: 268435455 * 8 = 2147483640, seven below the limit,
    // must come back exact.
    EXPECT_EQ(AudioBitRate(ORV_MEDIA_CODEC_ID_PCM_S8, 1, INT_MAX / 8, 0), INT_MAX / 8 * 8);
    // The decoder's 64-bit figure is clamped, not cut: keeping just its low 32 bits would give
    // 705032704 here, and 0 for INT64_MIN.
    EXPECT_EQ(AudioBitRate(ORV_MEDIA_CODEC_ID_AAC, 2, 48000, INT64_C(5000000000)), INT32_MAX);
    EXPECT_EQ(AudioBitRate(ORV_MEDIA_CODEC_ID_AAC, 2, 48000, INT64_MIN), INT32_MIN);
}

// Plain H264 answers with the Main format, while the separate code H264_MAIN has none. An audio
// codec such as MP3 gives UNKNOWN too.
TEST(FormatOfCodec, VideoCodecsWithAnOutputFormat) {
    const std::pair<TORVMediaCodecType, TORVVideoFormatType> rows[] = {
        {ORV_MEDIA_CODEC_ID_MPEG2VIDEO, ORV_VIDEO_FORMAT_MPEG2VIDEO},
        {ORV_MEDIA_CODEC_ID_H263, ORV_VIDEO_FORMAT_H263},
        {ORV_MEDIA_CODEC_ID_MJPEG, ORV_VIDEO_FORMAT_MJPEG},
        {ORV_MEDIA_CODEC_ID_MPEG4, ORV_VIDEO_FORMAT_MPEG4},
        {ORV_MEDIA_CODEC_ID_MSMPEG4V2, ORV_VIDEO_FORMAT_MSMPEG4V2},
        {ORV_MEDIA_CODEC_ID_H264, ORV_VIDEO_FORMAT_H264_MAIN},
        // No format writes these again.
        {ORV_MEDIA_CODEC_ID_UNKNOWN, ORV_VIDEO_FORMAT_UNKNOWN},
        {ORV_MEDIA_CODEC_ID_MPEG1VIDEO, ORV_VIDEO_FORMAT_UNKNOWN},
        {ORV_MEDIA_CODEC_ID_WMV3, ORV_VIDEO_FORMAT_UNKNOWN},
        {ORV_MEDIA_CODEC_ID_VP8, ORV_VIDEO_FORMAT_UNKNOWN},
        {ORV_MEDIA_CODEC_ID_H264_MAIN, ORV_VIDEO_FORMAT_UNKNOWN},
        {ORV_MEDIA_CODEC_ID_MP3, ORV_VIDEO_FORMAT_UNKNOWN},
    };
    for (const auto& [codec, format] : rows) {
        SCOPED_TRACE(int{codec});
        EXPECT_EQ(VideoFormatOfCodec(codec), format);
    }
}

// Near relatives do not share a result: S16LE has a format and S16BE none, WMAV2 has one and WMAV1
// none. ADPCM_IMA_WAV answers with WAV rather than a PCM format.
TEST(FormatOfCodec, AudioCodecsWithAnOutputFormat) {
    const std::pair<TORVMediaCodecType, TORVAudioFormatType> rows[] = {
        {ORV_MEDIA_CODEC_ID_PCM_S16LE, ORV_AUDIO_FORMAT_PCM_S16LE},
        {ORV_MEDIA_CODEC_ID_PCM_U8, ORV_AUDIO_FORMAT_PCM_U8},
        {ORV_MEDIA_CODEC_ID_PCM_S32LE, ORV_AUDIO_FORMAT_PCM_S32LE},
        {ORV_MEDIA_CODEC_ID_ADPCM_IMA_WAV, ORV_AUDIO_FORMAT_WAV},
        {ORV_MEDIA_CODEC_ID_AMR_NB, ORV_AUDIO_FORMAT_AMR_NB},
        {ORV_MEDIA_CODEC_ID_MP2, ORV_AUDIO_FORMAT_MP2},
        {ORV_MEDIA_CODEC_ID_MP3, ORV_AUDIO_FORMAT_MP3},
        {ORV_MEDIA_CODEC_ID_AAC, ORV_AUDIO_FORMAT_AAC},
        {ORV_MEDIA_CODEC_ID_AC3, ORV_AUDIO_FORMAT_AC3},
        {ORV_MEDIA_CODEC_ID_WMAV2, ORV_AUDIO_FORMAT_WMAV2},
        {ORV_MEDIA_CODEC_ID_FLAC, ORV_AUDIO_FORMAT_FLAC},
        {ORV_MEDIA_CODEC_ID_APE, ORV_AUDIO_FORMAT_APE},
        // No format writes these again; Vorbis and WMA v1 among them.
        {ORV_MEDIA_CODEC_ID_UNKNOWN, ORV_AUDIO_FORMAT_UNKNOWN},
        {ORV_MEDIA_CODEC_ID_PCM_S16BE, ORV_AUDIO_FORMAT_UNKNOWN},
        {ORV_MEDIA_CODEC_ID_ADPCM_IMA_QT, ORV_AUDIO_FORMAT_UNKNOWN},
        {ORV_MEDIA_CODEC_ID_AMR_WB, ORV_AUDIO_FORMAT_UNKNOWN},
        {ORV_MEDIA_CODEC_ID_VORBIS, ORV_AUDIO_FORMAT_UNKNOWN},
        {ORV_MEDIA_CODEC_ID_WMAV1, ORV_AUDIO_FORMAT_UNKNOWN},
        {ORV_MEDIA_CODEC_ID_H264, ORV_AUDIO_FORMAT_UNKNOWN},
    };
    for (const auto& [codec, format] : rows) {
        SCOPED_TRACE(int{codec});
        EXPECT_EQ(AudioFormatOfCodec(codec), format);
    }
}

TEST(IsUnsupportedCodec, FindsProtectionMarkersInAnyCase) {
    // The zero case needs its length of 8 spelled out, or the view would end at the zero and never
    // hold the marker. The last text is split in two because d is a hex digit and would otherwise
    // be read as part of the escape before it.
    const std::pair<std::string_view, bool> rows[] = {
        {"DRM", true},
        {"wmav2 drm", true},
        {"xDrMx", true},
        {"wvp2", true},
        {"my WVP2 codec", true},
        {"wmav2", false},
        {"dr m", false},
        {"wvp", false},
        {"", false},
        {std::string_view("h264\0drm", 8), false},  // the text ends at its zero
        {"\xC3\xA9"
         "drm",
         true},
    };
    for (const auto& [text, expected] : rows) {
        SCOPED_TRACE(::testing::PrintToString(std::string(text)));
        EXPECT_EQ(IsUnsupportedCodec(text), expected);
    }
    // The null flag outweighs the text, which alone would be refused.
    EXPECT_FALSE(IsUnsupportedCodec("drm", /*isNull=*/true));
}

// An empty optional behaves like the null flag: no codec text means no refusal.
TEST(IsUnsupportedCodec, TakesTheRecordsTextAsHeld) {
    EXPECT_FALSE(IsUnsupportedCodec(std::optional<std::string>()));
    EXPECT_TRUE(IsUnsupportedCodec(std::optional<std::string>("WMA DRM")));
    EXPECT_FALSE(IsUnsupportedCodec(std::optional<std::string>("aac")));
}

// Packs the first character into the lowest byte, so the hex value reads backwards: X, V, I, D are
// 58, 56, 49, 44 and give 0x44495658.
constexpr std::uint32_t Tag(char a, char b, char c, char d) {
    // The step through uint8_t matters where char is signed: '\x80' would otherwise widen to
    // 0xffffff80 and overwrite the other three characters.
    return std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8 |
           std::uint32_t(std::uint8_t(c)) << 16 | std::uint32_t(std::uint8_t(d)) << 24;
}

// The two forms differ in their hex: upper case after readable text, lower case and at least four
// digits when the value stands alone. A tag of 0 gives no text at all. The %d row shows that the
// characters are copied and not taken as a format.
TEST(CodecTagText, PrintableTagsShowTheirCharactersAndValue) {
    const std::pair<std::uint32_t, std::string> rows[] = {
        {Tag('X', 'V', 'I', 'D'), "XVID / 0x44495658"},
        {Tag(' ', ' ', ' ', ' '), "     / 0x20202020"},
        {Tag('~', '%', 'd', '!'), "~%d! / 0x2164257E"},
        // One byte outside the printable range turns the text into the bare value.
        {Tag('X', 'V', 'I', '\x1f'), "0x1f495658"},
        {Tag('X', 'V', 'I', '\x7f'), "0x7f495658"},
        {Tag('\x80', 'V', 'I', 'D'), "0x44495680"},
        {0x00000001u, "0x0001"},
        {0x00001234u, "0x1234"},
        {0xffffffffu, "0xffffffff"},
        {0, ""},
    };
    for (const auto& [tag, text] : rows) {
        SCOPED_TRACE(tag);
        EXPECT_EQ(CodecTagText(tag), text);
        // The longest form above has 17 characters: four of text, three of separator and ten of
        // value.
        EXPECT_LE(CodecTagText(tag).size(), 31u);
    }
}

}  // namespace

// The result is num * width to den * height in lowest terms: for 16:15 at 720x576 that is 11520 to
// 8640, which reduces to 4:3. An empty picture gives 0:0 instead of a division by zero.
TEST(DisplayAspect, ReducedAndSafeForAnyClaim) {
    struct Case {
        int num, den, width, height;
        std::int32_t x, y;
    };
    // In the last row 178957159 * 64 exceeds 32 bits, but the reduced 715828636:3 fits and must be
    // exact. In the row before it, the exact 8000000000:3 does not fit even when reduced, so
    // 2000000000:1 is accepted, about a quarter lower.
    const Case cases[] = {
        {1, 1, 1920, 1080, 16, 9},
        {16, 15, 720, 576, 4, 3},
        {1, 1, 720, 576, 5, 4},
        {1, 1, 0, 0, 0, 0},
        // A damaged file's claims overflow 32 bits; the ratio keeps its rough shape.
        {2000000000, 1, 64, 48, 2000000000, 1},
        {178957159, 1, 64, 48, 715828636, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.num) + ":" + std::to_string(c.den));
        const TDisplayAspect aspect = DisplayAspect(c.num, c.den, c.width, c.height);
        EXPECT_EQ(aspect.x, c.x);
        EXPECT_EQ(aspect.y, c.y);
    }
}
