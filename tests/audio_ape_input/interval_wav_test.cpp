/*
 * Checks how an interval in seconds becomes a clamped range of sample blocks, and the bytes of the
 * header that describes the resulting PCM.
 */
#include "audio/ape_input/interval_wav.h"

#include <gtest/gtest.h>

namespace {

using audio::IntervalBlocks;

TEST(IntervalBlocksTest, TheIntervalIsCutToTheFile) {
    // With 1000 blocks at 1000 per second, 0.25 s is block 250. A zero or negative duration runs
    // to the end, and a negative start becomes 0 before the duration counts, so 0.2 s still gives
    // 200 blocks.
    const struct {
        const char* name;
        double start;
        double duration;
        std::uint64_t first;
        std::uint64_t count;
    } cases[] = {
        {"whole file", 0.0, -1.0, 0, 1000},
        {"to the end", 0.25, 0.0, 250, 750},
        {"inside", 0.1, 0.5, 100, 500},
        {"past the end", 0.9, 5.0, 900, 100},
        {"starts after the end", 2.0, 1.0, 1000, 0},
        {"negative start", -1.0, 0.2, 0, 200},
    };
    for (const auto& c : cases) {
        const audio::TBlockRange range = IntervalBlocks(1000, 1000, c.start, c.duration);
        EXPECT_EQ(range.first, c.first) << c.name;
        EXPECT_EQ(range.count, c.count) << c.name;
    }
}

TEST(PlainWavHeaderTest, SaysWhatTheSamplesAre) {
    const auto header = audio::PlainWavHeader(2, 44100, 24, 600);
    EXPECT_EQ(std::string(header.begin(), header.begin() + 4), "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 + 600 = 636.
    EXPECT_EQ(header[4] | header[5] << 8, 636);
    EXPECT_EQ(header[20], 1);                        // integer PCM
    EXPECT_EQ(header[22], 2);                        // channels
    EXPECT_EQ(header[24] | header[25] << 8, 44100);  // rate
    EXPECT_EQ(header[32], 6);                        // block align
    EXPECT_EQ(header[34], 24);                       // bits
    EXPECT_EQ(header[40] | header[41] << 8, 600);    // data bytes
}

}  // namespace
