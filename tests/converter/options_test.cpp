/*
 * Checks how options reach the converter's video and audio maps and which texts count as true.
 * Options are set through the converter's methods and then read straight from the maps, because a
 * refused name still returns S_OK and shows only in the error code. That code is preset to
 * ORV_CONVERTER_ERROR_INTERNAL, so finding it unchanged means the call did not write it. The last
 * two tests take the key order and the truth test on their own.
 */
#include <string>

#include "com/bstr.h"
#include "converter_fixture.h"

namespace {

struct NameCase {
    const char16_t* name;
    const char16_t* value;
    const wchar_t* key;  // the key that changes, or null when none does
    bool sameQuality;    // IsOptionTrue of SAME_VIDEO_QUALITY afterwards
};

// Blanks, tabs and line ends around a name are dropped, but a space inside it, as in "SAME VIDEO
// QUALITY", makes it another name.
const NameCase kVideoNames[] = {
    {u"SAME_VIDEO_QUALITY", u"yes", L"SAME_VIDEO_QUALITY", true},
    {u"  same_video_quality\t", u"YES", L"SAME_VIDEO_QUALITY", true},
    {u"\r\nSame_Video_Quality \v", u"Ok", L"SAME_VIDEO_QUALITY", true},
    {u"SAME_VIDEO_QUALITY", u" yes", L"SAME_VIDEO_QUALITY", false},  // values are not trimmed
    {u"SAME_VIDEO_QUALITY", u"1", L"SAME_VIDEO_QUALITY", false},
    {u"ffmpeg_additional_cmd_line", u"-threads 1", L"FFMPEG_ADDITIONAL_CMD_LINE", false},
    {u"SAME_VIDEO_QUALITYX", u"yes", nullptr, false},
    {u"SAME VIDEO QUALITY", u"yes", nullptr, false},
    {u" \t ", u"yes", nullptr, false},
    {u"", u"yes", nullptr, false},
};

}  // namespace

TEST_F(ConverterTest, VideoOptionsAreSetOnlyUnderTheirOwnNames) {
    for (const NameCase& c : kVideoNames) {
        SCOPED_TRACE(::testing::Message() << "case value " << std::u16string(c.value).size());
        // The rows share one converter, so a "yes" left by one row could otherwise pass for the
        // next row's result.
        ClearOptionValues(m_object->m_videoOptions);
        com::CBstr name(c.name), value(c.value);
        TORVConverterErrorCode code = ORV_CONVERTER_ERROR_INTERNAL;
        EXPECT_EQ(m_object->SetExtendedVideoOptions(name.Get(), value.Get(), &code), S_OK);
        if (c.key) {
            EXPECT_EQ(code, ORV_CONVERTER_ERROR_INTERNAL);  // not written on success
            EXPECT_EQ(ReadOption(m_object->m_videoOptions, c.key).size(), value.Length());
        } else {
            EXPECT_EQ(code, ORV_CONVERTER_ERROR_UNSUPPORTED_EXT_VIDEO_OPTIONS);
            // A refused name must not add a key: the map keeps its three.
            EXPECT_EQ(m_object->m_videoOptions.With([](const TOptionsMap& m) { return m.size(); }),
                      3u);
        }
        EXPECT_EQ(IsOptionTrue(ReadOption(m_object->m_videoOptions, L"SAME_VIDEO_QUALITY")),
                  c.sameQuality);
    }
}

TEST_F(ConverterTest, OptionsByTypeAndTheAudioMap) {
    com::CBstr value(u"-g 12"), name(u"SAME_VIDEO_QUALITY");
    TORVConverterErrorCode code = ORV_CONVERTER_ERROR_INTERNAL;
    // A type of 5 is not refused; its value lands in the additional command line.
    EXPECT_EQ(m_object->SetExVideoOptions(static_cast<EExtendedType>(5), value.Get(), &code), S_OK);
    EXPECT_EQ(ReadOption(m_object->m_videoOptions, L"FFMPEG_ADDITIONAL_CMD_LINE"), L"-g 12");
    EXPECT_EQ(m_object->SetExVideoOptions(CMD_SAME_QUALITY, value.Get(), &code), S_OK);
    EXPECT_EQ(ReadOption(m_object->m_videoOptions, L"SAME_VIDEO_QUALITY"), L"-g 12");
    EXPECT_EQ(code, ORV_CONVERTER_ERROR_INTERNAL);

    // The audio map has no keys: every audio option is unsupported.
    EXPECT_EQ(m_object->SetExtendedAudioOptions(name.Get(), value.Get(), &code), S_OK);
    EXPECT_EQ(code, ORV_CONVERTER_ERROR_UNSUPPORTED_EXT_AUDIO_OPTIONS);
    // Preset again, or the code left by the previous call would satisfy the next check.
    code = ORV_CONVERTER_ERROR_INTERNAL;
    EXPECT_EQ(m_object->SetExAudioOptions(CMD_SAME_QUALITY, value.Get(), &code), S_OK);
    EXPECT_EQ(code, ORV_CONVERTER_ERROR_UNSUPPORTED_EXT_AUDIO_OPTIONS);
    EXPECT_EQ(m_object->SetExAudioOptions(CMD_FFMEPG_ADDITIONAL, value.Get(), nullptr), S_OK);

    // Null arguments are refused before anything else.
    EXPECT_EQ(m_object->SetExtendedVideoOptions(nullptr, value.Get(), &code), E_INVALIDARG);
    EXPECT_EQ(m_object->SetExtendedVideoOptions(name.Get(), nullptr, &code), E_INVALIDARG);
    EXPECT_EQ(m_object->SetExVideoOptions(CMD_SAME_QUALITY, nullptr, &code), E_INVALIDARG);
    EXPECT_EQ(m_object->SetExAudioOptions(CMD_SAME_QUALITY, nullptr, &code), E_INVALIDARG);
}

// Length decides before letters, so "ZZ" with two characters sorts ahead of "aaa" with three.
// Texts that differ only in case are less in neither direction, which a map takes as the same key:
// "kEY" finds "Key", while "key " is longer and does not.
TEST(OptionsKeyCmp, OrdersShorterFirstThenCaseInsensitively) {
    const COptionsKeyCmp less;
    EXPECT_TRUE(less(L"ZZ", L"aaa"));
    EXPECT_FALSE(less(L"aaa", L"ZZ"));
    EXPECT_TRUE(less(L"abc", L"ABD"));
    EXPECT_FALSE(less(L"abc", L"ABC"));
    EXPECT_FALSE(less(L"ABC", L"abc"));
    TOptionsMap map{{L"Key", L"1"}};
    EXPECT_EQ(map.count(L"kEY"), 1u);
    EXPECT_EQ(map.count(L"key "), 0u);
}

TEST(IsOptionTrue, AcceptsTrueOkYesInAnyCase) {
    for (const wchar_t* yes : {L"true", L"TRUE", L"ok", L"oK", L"yes", L"Yes"})
        EXPECT_TRUE(IsOptionTrue(yes)) << yes;
    // The whole text must match: "y" and "yess" both fail.
    for (const wchar_t* no : {L"", L" yes", L"yes ", L"1", L"on", L"y", L"yess", L"false"})
        EXPECT_FALSE(IsOptionTrue(no)) << no;
}
