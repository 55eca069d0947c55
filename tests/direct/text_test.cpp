// UTF-8 across the direct entry: paths in (to the converter's UTF-16, at most 1023 characters),
// names out (into 100 bytes), and the progress fraction.
#include "platform/text.h"

#include <cmath>
#include <cstring>
#include <thread>

#include "converter/media_transcoder.h"
#include "direct_fixture.h"
#include "platform/path_text.h"

namespace direct_test {
namespace {

// ---- through the module, with real files ----

TEST_F(DirectEntryTest, NonAsciiPathsReachTheConverterAndTheConverterTool) {
    const fs::path dir = m_dir / u8"Grüße Ωμέγα 日本 😀";
    fs::create_directories(dir);
    const fs::path input = dir / u8"vidéo 🎬.mp4";
    fs::copy_file(Clip(), input);
    ASSERT_EQ(T().Open(reinterpret_cast<const char*>(input.u8string().c_str())), 0);
    double duration = 0;
    T().GetDuration(&duration);
    EXPECT_NEAR(duration, 2.0, 0.1);

    AskForMpeg4();
    const fs::path output = dir / u8"résultat ☃.mp4";
    CRecordingCallback callback;
    ASSERT_EQ(T().Save(reinterpret_cast<const char*>(output.u8string().c_str()), &callback), 0);
    ASSERT_TRUE(callback.WaitForFinished());
    EXPECT_EQ(callback.Events(), (std::vector<TEvent>{kStarted, kFinished}));
    // file_size throws when there is no such file, so an output that landed under a mangled name
    // fails here even if the events look right.
    EXPECT_GT(fs::file_size(output), 0u);
}

// `target` UTF-16 characters: `base`, directories of ASCII, then a file name with five astral
// characters (two UTF-16 characters and four UTF-8 bytes each) padded with ASCII to the length.
// The UTF-8 form stays within what the converter's Open takes itself (1039 bytes).
fs::path PathOfLength(const fs::path& base, std::size_t target) {
    const std::string astral = "\xF0\x9F\x8E\xAC";  // U+1F3AC
    std::size_t length = platform::Utf8ToUtf16(platform::PathUtf8(base))->size();
    fs::path path = base;
    // Adds a separator and 200 letters a round, and stops while a file name of usable length still
    // fits. From a base of 40 characters and a target of 1023 the length goes 241, 442, 643, 844;
    // then `left` is 1023 - 844 - 11 = 168 and the name has 10 + 168 = 178 characters.
    while (length + 1 + 200 + 1 + 30 < target) {
        path /= std::string(200, 'd');
        length += 201;
    }
    std::string file;
    for (int i = 0; i < 5; ++i) file += astral;
    // The arithmetic is unsigned, so the base must be at least 15 characters shorter than the
    // target: 1 for the separator, 10 for the astrals and 4 for the extension.
    const std::size_t left = target - length - 1 - 10;  // after the separator and the astrals
    file += std::string(left - 4, 'a') + ".mp4";
    return path / platform::Utf8Path(file);
}

TEST_F(DirectEntryTest, APathOfMoreThan1023Utf16CharactersBecomesTheEmptyName) {
    struct TCase {
        std::size_t length;
        int expected;
    };
    for (const TCase& c : {TCase{1023, 0}, TCase{1024, -1}}) {
        SCOPED_TRACE(c.length);
        const fs::path path = PathOfLength(m_dir / std::to_string(c.length), c.length);
        ASSERT_EQ(platform::Utf8ToUtf16(platform::PathUtf8(path))->size(), c.length);
        // With an ASCII base the five astrals add 10 bytes over the UTF-16 length, giving 1033 and
        // 1034. Both stay below the byte limit and both files exist, so the UTF-16 length alone
        // decides the result.
        ASSERT_LT(platform::PathUtf8(path).size(), 1040u);
        fs::create_directories(path.parent_path());
        fs::copy_file(Clip(), path);
        EXPECT_EQ(T().Open(platform::PathUtf8(path).c_str()), c.expected);
        // The round before left the 1023-character input open in the same transcoder; a count of 0
        // shows that the failed Open does not keep it.
        EXPECT_EQ(T().GetInputVideoStreamCount(), c.expected == 0 ? 1 : 0);
    }
}

TEST_F(DirectEntryTest, PathsThatAreNotTextFailWithoutHarm) {
    EXPECT_EQ(T().Open(nullptr), -1);
    EXPECT_EQ(T().Open(""), -1);
    // Malformed UTF-8 is read with replacement characters: no such file.
    const std::string broken = (m_dir / "bad\xC3\x28\xFF.mp4").string();
    EXPECT_EQ(T().Open(platform::PathUtf8(broken).c_str()), -1);
    ASSERT_EQ(T().Open(platform::PathUtf8(Clip()).c_str()), 0);
    AskForMpeg4();
    CRecordingCallback callback;
    // No output name: the converter starts its tool anyway, and the tool's failure comes
    // through the monitor.
    ASSERT_EQ(T().Save(nullptr, &callback), 0);
    ASSERT_TRUE(callback.WaitForFinished());
    const std::vector<TEvent> events = callback.Events();
    // Asserted before events[1] is read. The error must lie between start and finish; its code is
    // left open, apart from being no success and matching GetLastErrorCode.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].kind, TEvent::kError);
    EXPECT_NE(events[1].code, ORV_CONVERTER_ERROR_SUCCESS);
    EXPECT_EQ(T().GetLastErrorCode(), events[1].code);
}

// ---- the conversions on their own ----

TEST(DirectEntryText, PathsConvertToUtf16WithinTheBuffer) {
    struct TCase {
        const char* what;
        std::string utf8;
        std::u16string expected;
    };
    // The limit counts a surrogate pair as two: 1021 + 2 = 1023 fits, 1022 + 2 = 1024 does not. A
    // path that is too long gives an empty string, not a shortened one that could name another
    // file. In the malformed case C3 lacks its continuation byte, so it alone is replaced and the
    // '(' after it stays.
    const TCase cases[] = {
        {"ascii", "/tmp/a.mp4", u"/tmp/a.mp4"},
        {"two, three and four bytes", "\xC3\xA9\xE2\x98\x83\xF0\x9F\x98\x80", u"é☃😀"},
        {"malformed", "a\xC3(\xFF", u"a\uFFFD(\uFFFD"},
        {"1023 characters", std::string(1023, 'x'), std::u16string(1023, u'x')},
        {"1024 characters", std::string(1024, 'x'), u""},
        {"1022 and a pair of surrogates", std::string(1022, 'x') + "\xF0\x9F\x98\x80", u""},
        {"1021 and a pair of surrogates", std::string(1021, 'x') + "\xF0\x9F\x98\x80",
         std::u16string(1021, u'x') + u"😀"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(transcoder::PathFromUtf8(c.utf8.c_str()), c.expected);
    }
    EXPECT_EQ(transcoder::PathFromUtf8(nullptr), u"");
}

TEST(DirectEntryText, NamesLongerThanTheBufferAreCutAtAWholeCharacter) {
    struct TCase {
        const char* what;
        std::u16string name;
        std::string expected;
    };
    const std::u16string a98(98, u'a');
    // The terminating zero takes one of the 100 bytes, and a character that does not fit whole is
    // dropped: 98 + 2 = 100 loses the last letter, 97 + 2 = 99 keeps it; 96 + 4 = 100 loses the
    // astral, 96 + 3 = 99 keeps the three-byte one.
    const TCase cases[] = {
        {"short", u"MPEG-4", "MPEG-4"},
        {"empty", u"", ""},
        {"99 bytes fit", std::u16string(99, u'b'), std::string(99, 'b')},
        {"100 bytes do not", std::u16string(100, u'b'), std::string(99, 'b')},
        {"far too long", std::u16string(5000, u'c'), std::string(99, 'c')},
        {"two bytes ending at 100", a98 + u"é", std::string(98, 'a')},
        {"two bytes ending at 99", a98.substr(1) + u"é", std::string(97, 'a') + "\xC3\xA9"},
        {"four bytes across the end", a98.substr(2) + u"😀", std::string(96, 'a')},
        {"three bytes just fitting", a98.substr(2) + u"☃", std::string(96, 'a') + "\xE2\x98\x83"},
        {"unpaired surrogate", u"x\xD800y", "x\xEF\xBF\xBDy"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        char buffer[kMediaTranscoderNameSize + 16];
        // The fill is not zero, so a missing terminator would show as a longer string, and 0x7F
        // compares equal whether char is signed or not. The 16 spare bytes must still hold it
        // after the call.
        std::memset(buffer, 0x7F, sizeof buffer);
        transcoder::NameToBuffer(c.name, buffer);
        EXPECT_EQ(std::string(buffer), c.expected);
        for (std::size_t i = kMediaTranscoderNameSize; i < sizeof buffer; ++i)
            ASSERT_EQ(buffer[i], 0x7F) << "written past the buffer at " << i;
    }
}

// A negative position is not clamped: -1 of 2 seconds gives -0.5. A zero duration gives 0 for any
// of the positions tried, where a plain division would give an infinity or NaN.
TEST(DirectEntryText, ProgressIsAFractionOfTheDurationAndZeroWithoutOne) {
    EXPECT_EQ(transcoder::ProgressFraction(1.0, 4.0), 0.25);
    EXPECT_EQ(transcoder::ProgressFraction(-1.0, 2.0), -0.5);
    EXPECT_EQ(transcoder::ProgressFraction(3.0, 0.0), 0.0);
    EXPECT_EQ(transcoder::ProgressFraction(-1.0, 0.0), 0.0);
    EXPECT_EQ(transcoder::ProgressFraction(0.0, 0.0), 0.0);
}

}  // namespace
}  // namespace direct_test
