#include "platform/text.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

// Well-formed text in all three forms.
struct Valid {
    const char* name;
    std::string utf8;
    std::u16string utf16;
    std::wstring wide;
};

const std::vector<Valid> kValid = {
    {"empty", "", u"", L""},
    {"ascii", "abc/0", u"abc/0", L"abc/0"},
    {"embedded nul", std::string("a\0b", 3), std::u16string(u"a\0b", 3), std::wstring(L"a\0b", 3)},
    {"two-byte", "\xC3\xA9", u"\u00E9", L"\u00E9"},
    {"three-byte", "\xE2\x82\xAC", u"\u20AC", L"\u20AC"},
    {"last BMP", "\xEF\xBF\xBF", u"\uFFFF", L"\uFFFF"},
    {"astral", "\xF0\x9F\x98\x80", u"\U0001F600", L"\U0001F600"},
    {"highest", "\xF4\x8F\xBF\xBF", u"\U0010FFFF", L"\U0010FFFF"},
    {"mixed", "x\xD0\x96\xF0\x9D\x84\x9E!", u"x\u0416\U0001D11E!", L"x\u0416\U0001D11E!"},
};

TEST(TextTest, WellFormedTextConvertsEveryWay) {
    for (const Valid& c : kValid) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
        EXPECT_EQ(Utf8ToWide(c.utf8), c.wide);
        EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
        EXPECT_EQ(Utf16ToWide(c.utf16), c.wide);
        EXPECT_EQ(WideToUtf8(c.wide), c.utf8);
        EXPECT_EQ(WideToUtf16(c.wide), c.utf16);
#ifndef _WIN32  // the narrow code page is UTF-8 here only
        EXPECT_EQ(AnsiToWide(c.utf8), c.wide);
#endif
        EXPECT_EQ(Utf16ToWideLossy(c.utf16), c.wide);
        EXPECT_EQ(WideToUtf16Lossy(c.wide), c.utf16);
        EXPECT_EQ(WideToUtf8Lossy(c.wide), c.utf8);
        EXPECT_EQ(Utf8ToWideLossy(c.utf8), c.wide);
        EXPECT_EQ(Utf8Lossy(c.utf8), c.utf8);
    }
}

// Ill-formed UTF-8 and what the lenient decoding makes of it: one U+FFFD per maximal ill-formed
// subsequence, the rest kept.
struct BadUtf8 {
    const char* name;
    std::string utf8;
    std::wstring lossy;
};

const std::vector<BadUtf8> kBadUtf8 = {
    {"lone continuation", "a\x80z", L"a\uFFFDz"},
    {"truncated two-byte", "a\xC3", L"a\uFFFD"},
    {"truncated three-byte", "\xE2\x82z", L"\uFFFDz"},
    {"truncated four-byte", "\xF0\x9F\x98", L"\uFFFD"},
    {"overlong slash", "\xC0\xAF", L"\uFFFD\uFFFD"},
    {"overlong three-byte", "\xE0\x80\xAF", L"\uFFFD\uFFFD\uFFFD"},
    {"overlong four-byte", "\xF0\x80\x80\xAF", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"encoded high surrogate", "\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},
    {"encoded low surrogate", "\xED\xBF\xBF", L"\uFFFD\uFFFD\uFFFD"},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"F5 lead", "\xF5\x80", L"\uFFFD\uFFFD"},
    {"FF byte", "\xFF", L"\uFFFD"},
    {"lead then ascii", "\xE2(z", L"\uFFFD(z"},
};

TEST(TextTest, IllFormedUtf8IsRejectedOrReplaced) {
    for (const BadUtf8& c : kBadUtf8) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8ToUtf16(c.utf8), std::nullopt);
        EXPECT_EQ(Utf8ToWide(c.utf8), std::nullopt);
#ifndef _WIN32
        EXPECT_EQ(AnsiToWide(c.utf8), c.lossy);
#endif
        // The direct conversions replace exactly what the two hops through wide text do.
        EXPECT_EQ(Utf8ToUtf16Lossy(c.utf8), WideToUtf16Lossy(c.lossy));
        EXPECT_EQ(Utf8ToWideLossy(c.utf8), c.lossy);
        // Made well formed, the text converts to the same, and strictly.
        EXPECT_EQ(Utf8Lossy(c.utf8), WideToUtf8Lossy(c.lossy));
        EXPECT_EQ(Utf8ToWide(Utf8Lossy(c.utf8)), c.lossy);
    }
}

TEST(TextTest, UnpairedUtf16SurrogatesAreRejectedOrReplaced) {
    struct Case {
        const char* name;
        std::u16string utf16;
        std::wstring lossy;
    };
    const std::vector<Case> cases = {
        {"lone high", {u'a', 0xD800, u'b'}, L"a\uFFFDb"},
        {"high at end", {u'a', 0xD83D}, L"a\uFFFD"},
        {"lone low", {0xDC00}, L"\uFFFD"},
        {"reversed pair", {0xDE00, 0xD83D}, L"\uFFFD\uFFFD"},
        {"two highs then low", {0xD83D, 0xD83D, 0xDE00}, L"\uFFFD\U0001F600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf16ToUtf8(c.utf16), std::nullopt);
        EXPECT_EQ(Utf16ToWide(c.utf16), std::nullopt);
        EXPECT_EQ(Utf16ToWideLossy(c.utf16), c.lossy);
        EXPECT_EQ(Utf16ToUtf8Lossy(c.utf16), WideToUtf8Lossy(c.lossy));
    }
}

// The direct lenient conversions between UTF-8 and UTF-16, each way.
TEST(TextTest, LossyUtf8AndUtf16ConvertDirectly) {
    struct Case {
        const char* name;
        std::string utf8;
        std::u16string utf16;
    };
    // Well formed: each side converts to the other unchanged.
    const std::vector<Case> wellFormed = {
        {"ascii", "Track 01.mp3", u"Track 01.mp3"},
        {"non-ASCII BMP", "Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xE6\x97\xA5",
         u"Gr\u00FC\u00DF \u20AC \u65E5"},
        {"surrogate pair", "a\xF0\x9F\x8E\xB5z", {u'a', 0xD83C, 0xDFB5, u'z'}},
    };
    for (const Case& c : wellFormed) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8ToUtf16Lossy(c.utf8), c.utf16);
        EXPECT_EQ(Utf16ToUtf8Lossy(c.utf16), c.utf8);
    }
    // Ill-formed UTF-16 and the UTF-8 it becomes.
    const std::vector<Case> badUtf16 = {
        {"unpaired high",
         "a\xEF\xBF\xBD"
         "b",
         {u'a', 0xD83C, u'b'}},
        {"unpaired low at end", "a\xEF\xBF\xBD", {u'a', 0xDFB5}},
        {"high before a pair", "\xEF\xBF\xBD\xF0\x9F\x8E\xB5", {0xD83C, 0xD83C, 0xDFB5}},
    };
    for (const Case& c : badUtf16) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf16ToUtf8Lossy(c.utf16), c.utf8);
    }
    // Ill-formed UTF-8 and the UTF-16 it becomes; an encoded surrogate never reaches the output
    // as a surrogate unit.
    const std::vector<Case> badUtf8 = {
        {"lone continuation", "a\x80z", u"a\uFFFDz"},
        {"truncated four-byte", "a\xF0\x9F\x8E", u"a\uFFFD"},
        {"encoded surrogate", "\xED\xA0\xBC", u"\uFFFD\uFFFD\uFFFD"},
        {"invalid lead",
         "\xFF"
         "b",
         u"\uFFFDb"},
    };
    for (const Case& c : badUtf8) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8ToUtf16Lossy(c.utf8), c.utf16);
    }
}

TEST(TextTest, WideCharactersOutsideUnicodeAreRejectedOrReplaced) {
#ifdef _WIN32
    // UTF-16: an unpaired surrogate is all that can be wrong.
    for (const wchar_t bad : {wchar_t(0xD800), wchar_t(0xDFFF)}) {
#else
    for (const wchar_t bad : {wchar_t(0xD800), wchar_t(0xDFFF), wchar_t(0x110000), wchar_t(-1)}) {
#endif
        SCOPED_TRACE(static_cast<long>(bad));
        const std::wstring wide{L'x', bad, L'y'};
        EXPECT_EQ(WideToUtf8(wide), std::nullopt);
        EXPECT_EQ(WideToUtf16(wide), std::nullopt);
        EXPECT_EQ(WideToUtf8Lossy(wide), "x\xEF\xBF\xBDy");
        EXPECT_EQ(WideToUtf16Lossy(wide), u"x\uFFFDy");
    }
}

#ifdef _WIN32
// The narrow code page is the system's: plain ASCII reads the same in every one of them.
TEST(TextTest, AnsiFollowsTheSystemCodePage) {
    EXPECT_EQ(AnsiToWide("plain text 123"), L"plain text 123");
    EXPECT_EQ(AnsiToWide(""), L"");
}
#else
TEST(TextTest, AnsiIsUtf8SoMultiByteCharactersSurvive) {
    EXPECT_EQ(AnsiToWide("Gr\xC3\xBC\xC3\x9F"
                         "e \xE2\x82\xAC \xE6\x97\xA5"),
              L"Grüße € 日");
}
#endif

}  // namespace
}  // namespace platform
