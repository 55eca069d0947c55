// The format catalogue: every row of its tables, and the lists of offered formats.
#include "formats/catalogue.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

namespace {

// Pins the catalogue row by row: the tests pass integer codes to its lookups and compare the
// answers with literal tables, so a changed row fails with its code in the trace. As turns an
// integer into the enumeration type without a check, which lets codes that no table lists reach
// the lookups too. kUnlistedCodes feeds the fallback checks of the video lookups. kAllVideoFormats
// serves both as the sweep over name codec against written codec and as the expected list when
// every encoder is present. The tests share constants only, so they can run in any order.
template <typename Code>
Code As(int value) {
    return static_cast<Code>(value);
}

// Codes no table lists, of each kind.
const int kUnlistedCodes[] = {-4, 8, 11, 14, 57, 100, INT_MIN, INT_MAX};

// Names are not unique: 0 and 4 are both MPEG-4, and 3, 5 and 6 are all H.263, so a name cannot be
// turned back into a code. Codes 7 and 50 differ in wording here, although CodecByFormat below
// gives both the same codec name.
TEST(Catalogue, VideoFormatNames) {
    const std::pair<int, std::u16string> rows[] = {
        {-3, u"Same as input"},
        {-2, u"Raw"},
        {0, u"MPEG-4"},
        {4, u"MPEG-4"},
        {1, u"Microsoft MPEG-4 V2"},
        {2, u"MPEG2"},
        {3, u"H.263"},
        {5, u"H.263"},
        {6, u"H.263"},
        {7, u"Motion JPEG"},
        {13, u"DVD"},
        {21, u"H.264 (Main)"},
        {22, u"H.264 (Baseline)"},
        {31, u"H.264 (High)"},
        {41, u"H.264"},
        {42, u"H.264"},
        {50, u"MJPEG"},
        {51, u"Nintendo DS"},
        {52, u"MOV"},
        {53, u"WebM"},
        {54, u"Windows Media Video 9"},
        {55, u"Matroska"},
        {56, u"M2TS"},
        {-1, u""},
        {12, u""},  // offered, yet without a name
    };
    for (const auto& [code, name] : rows) {
        SCOPED_TRACE(code);
        EXPECT_EQ(GetVideoFormatName(As<TORVVideoFormatType>(code)), name);
    }
    // These codes sit next to the listed ranges (-4 below -3, 8 above 7, 14 above 13, 57 above 56)
    // and at the ends of int. All must give the same empty text as -1 and 12, so an empty name
    // does not prove that a code is unlisted.
    for (int code : kUnlistedCodes) {
        SCOPED_TRACE(code);
        EXPECT_EQ(GetVideoFormatName(As<TORVVideoFormatType>(code)), u"");
    }
}

// The audio fallback is the text UNKNOWN, where the video lookup gives an empty one. Code 23 gets
// it as well, although SupportedAudioFormats offers that format.
TEST(Catalogue, AudioFormatNames) {
    const std::pair<int, std::u16string> rows[] = {
        {-3, u"Same as input"},
        {-2, u"Raw"},
        {0, u"AAC"},
        {4, u"AAC"},
        {1, u"MP3"},
        {2, u"MP2"},
        {3, u"AMR NB"},
        {8, u"OGG"},
        {9, u"WAV"},
        {10, u"WMA"},
        {11, u"MP4"},
        {12, u"FLAC"},
        {13, u"APE"},
        {14, u"AC3"},
        {20, u"PCM S16LE"},
        {21, u"PCM S32LE"},
        {22, u"PCM U8"},
        {24, u"M4A"},
        {-1, u"UNKNOWN"},
        {23, u"UNKNOWN"},
    };
    for (const auto& [code, name] : rows) {
        SCOPED_TRACE(code);
        EXPECT_EQ(GetAudioFormatName(As<TORVAudioFormatType>(code)), name);
    }
    // kUnlistedCodes cannot be used here, because 8, 11 and 14 are named audio formats (OGG, MP4
    // and AC3). This list takes codes from the gaps between the audio rows instead.
    for (int code : {-4, 5, 7, 15, 19, 25, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(GetAudioFormatName(As<TORVAudioFormatType>(code)), u"UNKNOWN");
    }
}

// This is the codec that gets written, which may differ from the one a format is named by. The
// H.264 codes 21, 31, 41 and 42 all become plain H264 in MP4; only 22 keeps its own Baseline code.
// WebM (53) reports the MKV container and is told apart from Matroska (55) by its codec.
TEST(Catalogue, ExposeVideoFormatGivesContainerAndCodec) {
    struct TRow {
        int format;
        TORVMediaContainerType container;
        TORVMediaCodecType codec;
    };
    const TRow rows[] = {
        {0, ORV_MEDIA_CONTAINER_MP4, ORV_MEDIA_CODEC_ID_MPEG4},
        {1, ORV_MEDIA_CONTAINER_AVI, ORV_MEDIA_CODEC_ID_MSMPEG4V2},
        {2, ORV_MEDIA_CONTAINER_VOB, ORV_MEDIA_CODEC_ID_MPEG2VIDEO},
        {3, ORV_MEDIA_CONTAINER_3GP, ORV_MEDIA_CODEC_ID_H263},
        {4, ORV_MEDIA_CONTAINER_PSP, ORV_MEDIA_CODEC_ID_MPEG4},
        {5, ORV_MEDIA_CONTAINER_SWF, ORV_MEDIA_CODEC_ID_H263},
        {6, ORV_MEDIA_CONTAINER_FLV, ORV_MEDIA_CODEC_ID_H263},
        {7, ORV_MEDIA_CONTAINER_IMAGE2, ORV_MEDIA_CODEC_ID_MJPEG},
        {13, ORV_MEDIA_CONTAINER_DVD, ORV_MEDIA_CODEC_ID_MPEG2VIDEO},
        {21, ORV_MEDIA_CONTAINER_MP4, ORV_MEDIA_CODEC_ID_H264},
        {31, ORV_MEDIA_CONTAINER_MP4, ORV_MEDIA_CODEC_ID_H264},
        {41, ORV_MEDIA_CONTAINER_MP4, ORV_MEDIA_CODEC_ID_H264},
        {42, ORV_MEDIA_CONTAINER_MP4, ORV_MEDIA_CODEC_ID_H264},
        {22, ORV_MEDIA_CONTAINER_MP4, ORV_MEDIA_CODEC_ID_H264_BASELINE},
        {50, ORV_MEDIA_CONTAINER_AVI, ORV_MEDIA_CODEC_ID_MJPEG},
        {51, ORV_MEDIA_CONTAINER_AVI, ORV_MEDIA_CODEC_ID_MPEG4},
        {52, ORV_MEDIA_CONTAINER_MOV, ORV_MEDIA_CODEC_ID_H264},
        {53, ORV_MEDIA_CONTAINER_MKV, ORV_MEDIA_CODEC_ID_VP8},
        {54, ORV_MEDIA_CONTAINER_ASF, ORV_MEDIA_CODEC_ID_WMV3},
        {55, ORV_MEDIA_CONTAINER_MKV, ORV_MEDIA_CODEC_ID_MPEG4},
        {56, ORV_MEDIA_CONTAINER_M2TS, ORV_MEDIA_CODEC_ID_MPEG2VIDEO},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.format);
        const TExposedVideoFormat exposed = ExposeVideoFormat(As<TORVVideoFormatType>(row.format));
        EXPECT_EQ(exposed.container, row.container);
        EXPECT_EQ(exposed.codec, row.codec);
    }
    // Other tables know some of these codes: -3 and -2 have names, and 12 is offered. None of them
    // has a container or codec of its own, so both fields must be UNKNOWN, exactly as for an
    // unlisted code.
    std::vector<int> withoutOutput = {-3, -2, -1, 12};
    withoutOutput.insert(withoutOutput.end(), std::begin(kUnlistedCodes), std::end(kUnlistedCodes));
    for (int code : withoutOutput) {
        SCOPED_TRACE(code);
        const TExposedVideoFormat exposed = ExposeVideoFormat(As<TORVVideoFormatType>(code));
        EXPECT_EQ(exposed.container, ORV_MEDIA_CONTAINER_UNKNOWN);
        EXPECT_EQ(exposed.codec, ORV_MEDIA_CODEC_ID_UNKNOWN);
    }
}

// MPEG4 and SVQ3 share one name. Real codecs outside the table, such as MPEG1VIDEO and MP3, give
// an empty text just like numbers outside the enumeration; 94221 is one past its last member.
TEST(Catalogue, CodecNames) {
    const std::pair<TORVMediaCodecType, std::u16string> rows[] = {
        {ORV_MEDIA_CODEC_ID_MPEG2VIDEO, u"MPEG2"},
        {ORV_MEDIA_CODEC_ID_H263, u"H.263"},
        {ORV_MEDIA_CODEC_ID_MJPEG, u"Motion JPEG"},
        {ORV_MEDIA_CODEC_ID_MPEG4, u"MPEG-4"},
        {ORV_MEDIA_CODEC_ID_SVQ3, u"MPEG-4"},
        {ORV_MEDIA_CODEC_ID_MSMPEG4V2, u"Microsoft MPEG-4 V2"},
        {ORV_MEDIA_CODEC_ID_H264, u"H.264"},
        {ORV_MEDIA_CODEC_ID_WMV3, u"Windows Media Video 9"},
        {ORV_MEDIA_CODEC_ID_VP8, u"VP8"},
        {ORV_MEDIA_CODEC_ID_H264_BASELINE, u"H.264 (Baseline)"},
        {ORV_MEDIA_CODEC_ID_H264_MAIN, u"H.264 (Main)"},
        {ORV_MEDIA_CODEC_ID_H264_HIGH, u"H.264 (High)"},
        {ORV_MEDIA_CODEC_ID_DIVX, u"DivX"},
        {ORV_MEDIA_CODEC_ID_UNKNOWN, u""},
        {ORV_MEDIA_CODEC_ID_MPEG1VIDEO, u""},
        {ORV_MEDIA_CODEC_ID_MP3, u""},
        {As<TORVMediaCodecType>(94221), u""},
        {As<TORVMediaCodecType>(-1), u""},
    };
    for (const auto& [codec, name] : rows) {
        SCOPED_TRACE(int{codec});
        EXPECT_EQ(GetCodecName(codec), name);
    }
}

// The text GetCodecByFormat gives: the codec's name, or the table's own text.
std::u16string CodecByFormatName(TORVVideoFormatType format) {
    const TFormatCodec entry = CodecOfFormatForName(format);
    // There is no default label, so a compiler that checks switches over enumerations can report a
    // kind added later. kNone falls out to the shared empty return.
    switch (entry.kind) {
        case TFormatCodec::kSameAsInput:
            // The text has to come from the constant: these entries carry the codec UNKNOWN, whose
            // name is empty.
            return std::u16string(kSameAsInputName);
        case TFormatCodec::kCodec:
            return std::u16string(GetCodecName(entry.codec));
        case TFormatCodec::kNone:
            break;
    }
    return u"";
}

// Kind, codec and text are checked separately because each can hide a mistake in another. Format
// 52 names SVQ3, whose text equals that of MPEG4, and the kSameAsInput and kNone rows both hold
// UNKNOWN, so only the kind separates them.
TEST(Catalogue, CodecByFormat) {
    struct TRow {
        int format;
        TFormatCodec::EKind kind;
        TORVMediaCodecType codec;
        std::u16string name;
    };
    constexpr auto kCodec = TFormatCodec::kCodec;
    const TRow rows[] = {
        {-3, TFormatCodec::kSameAsInput, ORV_MEDIA_CODEC_ID_UNKNOWN, u"Same as input"},
        {-2, TFormatCodec::kSameAsInput, ORV_MEDIA_CODEC_ID_UNKNOWN, u"Same as input"},
        {0, kCodec, ORV_MEDIA_CODEC_ID_MPEG4, u"MPEG-4"},
        {4, kCodec, ORV_MEDIA_CODEC_ID_MPEG4, u"MPEG-4"},
        {1, kCodec, ORV_MEDIA_CODEC_ID_MSMPEG4V2, u"Microsoft MPEG-4 V2"},
        {2, kCodec, ORV_MEDIA_CODEC_ID_MPEG2VIDEO, u"MPEG2"},
        {13, kCodec, ORV_MEDIA_CODEC_ID_MPEG2VIDEO, u"MPEG2"},
        {56, kCodec, ORV_MEDIA_CODEC_ID_MPEG2VIDEO, u"MPEG2"},
        {3, kCodec, ORV_MEDIA_CODEC_ID_H263, u"H.263"},
        {5, kCodec, ORV_MEDIA_CODEC_ID_H263, u"H.263"},
        {6, kCodec, ORV_MEDIA_CODEC_ID_H263, u"H.263"},
        {7, kCodec, ORV_MEDIA_CODEC_ID_MJPEG, u"Motion JPEG"},
        {50, kCodec, ORV_MEDIA_CODEC_ID_MJPEG, u"Motion JPEG"},
        {21, kCodec, ORV_MEDIA_CODEC_ID_H264_MAIN, u"H.264 (Main)"},
        {22, kCodec, ORV_MEDIA_CODEC_ID_H264_BASELINE, u"H.264 (Baseline)"},
        {31, kCodec, ORV_MEDIA_CODEC_ID_H264_HIGH, u"H.264 (High)"},
        {41, kCodec, ORV_MEDIA_CODEC_ID_H264, u"H.264"},
        {42, kCodec, ORV_MEDIA_CODEC_ID_H264, u"H.264"},
        {55, kCodec, ORV_MEDIA_CODEC_ID_H264, u"H.264"},
        {51, kCodec, ORV_MEDIA_CODEC_ID_DIVX, u"DivX"},
        {52, kCodec, ORV_MEDIA_CODEC_ID_SVQ3, u"MPEG-4"},
        {53, kCodec, ORV_MEDIA_CODEC_ID_VP8, u"VP8"},
        {54, kCodec, ORV_MEDIA_CODEC_ID_WMV3, u"Windows Media Video 9"},
        {-1, TFormatCodec::kNone, ORV_MEDIA_CODEC_ID_UNKNOWN, u""},
        {12, TFormatCodec::kNone, ORV_MEDIA_CODEC_ID_UNKNOWN, u""},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.format);
        const TFormatCodec entry = CodecOfFormatForName(As<TORVVideoFormatType>(row.format));
        EXPECT_EQ(entry.kind, row.kind);
        EXPECT_EQ(entry.codec, row.codec);
        EXPECT_EQ(CodecByFormatName(As<TORVVideoFormatType>(row.format)), row.name);
    }
    // For unlisted codes only the kind is pinned; callers must look at it before they use the
    // codec.
    for (int code : kUnlistedCodes) {
        SCOPED_TRACE(code);
        EXPECT_EQ(CodecOfFormatForName(As<TORVVideoFormatType>(code)).kind, TFormatCodec::kNone);
    }
}

// The order matters, since SupportedVideoFormatsFollowTheEncoders compares it element by element.
// After -3 and -2 come the formats that need mpeg4 (0, 4, 51, 52, 55), then 1 for msmpeg4v2, and
// 21 to 42 for libx264 stand between 13 and 50.
const std::vector<int> kAllVideoFormats = {-3, -2, 0,  4,  51, 52, 55, 1,  2,  3,  5,  6,
                                           7,  12, 13, 21, 22, 31, 41, 42, 50, 53, 54, 56};

// H.264 Baseline is named and written as the component's own Baseline code; the other H.264
// profiles are written as plain H.264 but named by profile.
TEST(Catalogue, NameCodecDiffersFromWrittenCodecForFiveFormats) {
    // Named against written codec: 21 is Main and 31 is High against plain H264, 51 is DIVX
    // against MPEG4, 52 is SVQ3 against H264, and 55 is H264 against MPEG4.
    const std::set<int> differing = {21, 31, 51, 52, 55};
    for (int code : kAllVideoFormats) {
        const auto format = As<TORVVideoFormatType>(code);
        const TFormatCodec named = CodecOfFormatForName(format);
        // -3, -2 and 12 name no codec, so there is nothing to compare.
        if (named.kind != TFormatCodec::kCodec) continue;
        SCOPED_TRACE(code);
        // The check works both ways: a listed format whose codecs agree fails, and so does an
        // unlisted one whose codecs differ.
        EXPECT_EQ(named.codec != ExposeVideoFormat(format).codec, differing.count(code) == 1);
    }
}

// Converts to int so that the result compares directly with the integer rows. The braces pick the
// range constructor, because iterators cannot become int elements.
std::vector<int> Codes(const std::vector<TORVVideoFormatType>& formats) {
    return {formats.begin(), formats.end()};
}

TEST(Catalogue, SupportedVideoFormatsFollowTheEncoders) {
    struct TRow {
        std::set<std::string> encoders;
        std::vector<int> formats;
    };
    const TRow rows[] = {
        {{}, {-3, -2, 2, 3, 5, 6, 7, 12, 13, 50, 53, 54, 56}},
        {{"mpeg4"}, {-3, -2, 0, 4, 51, 52, 55, 2, 3, 5, 6, 7, 12, 13, 50, 53, 54, 56}},
        {{"msmpeg4v2"}, {-3, -2, 1, 2, 3, 5, 6, 7, 12, 13, 50, 53, 54, 56}},
        {{"libx264"}, {-3, -2, 2, 3, 5, 6, 7, 12, 13, 21, 22, 31, 41, 42, 50, 53, 54, 56}},
        {{"mpeg4", "msmpeg4v2", "libx264"}, kAllVideoFormats},
    };
    for (const TRow& row : rows) {
        std::vector<std::string> asked;
        // The probe stands in for the installed encoders: it notes each name it is asked for and
        // says yes only to those in the row.
        const auto formats = FillSupportedVideoFormats([&](const char* name) {
            asked.emplace_back(name);
            return row.encoders.count(name) == 1;
        });
        SCOPED_TRACE(::testing::PrintToString(row.encoders));
        EXPECT_EQ(Codes(formats), row.formats);
        // Each encoder must be asked about exactly once and in this order, whatever the earlier
        // answers were. Asking once per format, or stopping at a missing encoder, would fail here.
        EXPECT_EQ(asked, (std::vector<std::string>{"mpeg4", "msmpeg4v2", "libx264"}));
    }
    // A null probe must be accepted and counts as having no encoders: 13 is the length of the
    // first row. The full list has 13 + 5 + 1 + 5 = 24 entries.
    EXPECT_EQ(FillSupportedVideoFormats(nullptr).size(), 13u);
    EXPECT_EQ(kAllVideoFormats.size(), 24u);
}

// The order is part of the contract and is not numeric: 22 precedes 20 and 21. Code 4 is absent,
// although it has the same name as 0.
TEST(Catalogue, SupportedAudioFormatsPutU8BeforeS16AndS32) {
    const std::vector<int> expected = {-3, -2, 0,  1,  2,  3,  8,  9,  10,
                                       11, 12, 13, 14, 22, 20, 21, 23, 24};
    const auto formats = SupportedAudioFormats();
    EXPECT_EQ(std::vector<int>(formats.begin(), formats.end()), expected);
}

}  // namespace
