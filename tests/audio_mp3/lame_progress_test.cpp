// How far the encoder has got, read from its console text, and the time that stands for.
#include "audio/mp3/lame_progress.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Two functions are checked from tables here: one finds frame counts in a chunk of encoder console
// text, the other turns such counts into a time. Rows of the first table become named tests that
// feed a chunk to FindEncodedFrames and compare what comes back, with nullopt for text that holds
// no usable count. The second table runs inside one test, with a fixed length of 10 seconds and
// the WAV stage flag both off and on.
struct TFramesCase {
    const char* name;
    std::string chunk;
    std::optional<std::pair<long long, long long>> frames;  // done, total
};

void PrintTo(const TFramesCase& c, std::ostream* out) { *out << c.name; }

class EncodedFramesTest : public ::testing::TestWithParam<TFramesCase> {};

TEST_P(EncodedFramesTest, Reads) {
    const TFramesCase& c = GetParam();
    const std::optional<audio::TEncodedFrames> frames = audio::FindEncodedFrames(c.chunk);
    // An assertion, not an expectation: the lines below read both optionals, and a mismatch must
    // stop the test before an empty one is dereferenced.
    ASSERT_EQ(frames.has_value(), c.frames.has_value());
    if (frames) {
        EXPECT_EQ(frames->done, c.frames->first);
        EXPECT_EQ(frames->total, c.frames->second);
    }
}

const std::string kHead =
    "\r    Frame          |  CPU time/estim | REAL time/estim | play/CPU |    ETA \n";

// The two text forms differ in which match wins. With "frames=" the first one counts, so 5/9 beats
// 8/9, and a missing total reads as 1. In the table the last whole row counts, so 100/116 beats
// 0/116. A total of zero or a blank one gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Chunks, EncodedFramesTest,
    ::testing::Values(
        TFramesCase{"FramesForm", "frames=12/340 x", std::pair{12LL, 340LL}},
        TFramesCase{"FramesFormSpaces", "abc frames=  7/ 70", std::pair{7LL, 70LL}},
        TFramesCase{"FramesFormFirstOnly", "frames=5/9 frames=8/9", std::pair{5LL, 9LL}},
        TFramesCase{"FramesWithoutTotal", "frames=5 ", std::pair{5LL, 1LL}},
        TFramesCase{"FramesWithoutNumber", "frames= x", std::nullopt},
        TFramesCase{"FramesAtTheEnd", "frames=", std::nullopt},
        TFramesCase{"FramesZeroTotal", "frames=3/0", std::nullopt},
        // The encoder's own table, as lame 3.100 prints it.
        TFramesCase{"TableHeadOnly", kHead, std::nullopt},
        TFramesCase{"TableFirstRowWithoutTotal",
                    kHead + "     0/       ( 0%)|    0:00/     :  |    0:00/     :  |         x|"
                            "     :  \r",
                    std::nullopt},
        TFramesCase{"TableRows",
                    kHead + "\r     0/116    ( 0%)|    0:00/    0:00|    0:00/    0:00|   0.0000x|"
                            "    0:00 \r   100/116    (86%)|    0:00/    0:00|    0:00/    0:00|"
                            "   126.99x|    0:00 \r",
                    std::pair{100LL, 116LL}},
        TFramesCase{"RowAloneInItsChunk", "   100/1150   ( 9%)|", std::pair{100LL, 1150LL}},
        // A row cut off by the end of the chunk does not count; the whole one before it does.
        TFramesCase{"CutRow", "    50/1150   ( 4%)|    0:00/ \r   100/11", std::pair{50LL, 1150LL}},
        TFramesCase{"CutRowOnly", "   100/11", std::nullopt},
        TFramesCase{"Summary", "Writing LAME Tag...done\nReplayGain: +6.7dB\n", std::nullopt},
        TFramesCase{"Empty", "", std::nullopt}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(EncodedTimeTest, TheEncoderHasTheSecondHalfAfterAWavStage) {
    // Without a WAV stage the time is length * done / total: 50/100 of 10 is 5.0. After one, the
    // encoder's share starts at half the length: 5 + 5 * 50/100 = 7.5. The result is not capped:
    // 5/1, the pair a missing total produces, gives 50.0.
    const struct {
        long long done, total;
        bool afterWavStage;
        double time;
    } cases[] = {{0, 100, false, 0.0}, {50, 100, false, 5.0}, {100, 100, false, 10.0},
                 {0, 100, true, 5.0},  {50, 100, true, 7.5},  {100, 100, true, 10.0},
                 {5, 1, false, 50.0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(audio::EncodedTime({c.done, c.total}, 10.0, c.afterWavStage), c.time)
            << c.done << "/" << c.total << " " << c.afterWavStage;
}

}  // namespace
