// The frame-rate conversion of our GPU library: how many output frames each picture fills.

#include "gpu/transcoder/frame_slots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

namespace cuda_transcoder {
namespace {

// Output frames per picture for `pictures` pictures `step` time units apart, from `start` on.
std::vector<std::int64_t> Counts(TRatio timeBase, TRatio rate, std::int64_t start,
                                 std::int64_t step, int pictures) {
    // A picture lasts until the next one begins, so its count is known only once the next
    // picture's slot is. The first SlotOf therefore only sets output time 0, each Fill settles the
    // picture before, and FillLast takes the clip's end time in place of a next picture.
    CFrameSlots slots(timeBase, rate);
    std::vector<std::int64_t> counts;
    slots.SlotOf(start);
    for (int i = 1; i < pictures; ++i) counts.push_back(slots.Fill(slots.SlotOf(start + i * step)));
    counts.push_back(slots.FillLast(slots.SlotOf(start + pictures * step)));
    return counts;
}

// Totals are the clip's length times the output rate, to the nearest frame: 50 pictures of
// 512/12800 seconds last 2 seconds, and 59.94 frames become 60. The fewest and most show that no
// picture takes up the whole difference.
TEST(FrameSlots, PicturesAreRepeatedOrDroppedEvenlyAlongTheClip) {
    const struct {
        const char* name;
        TRatio timeBase;
        TRatio rate;
        std::int64_t start, step;
        int pictures;
        std::int64_t total;  // output frames
        std::int64_t fewest, most;
    } cases[] = {
        {"same rate", {1, 12800}, {25, 1}, 0, 512, 50, 50, 1, 1},
        {"25 to 29.97", {1, 12800}, {30000, 1001}, 0, 512, 50, 60, 1, 2},
        {"25 to 15", {1, 12800}, {15, 1}, 0, 512, 50, 30, 0, 1},
        {"25 to 50", {1, 90000}, {50, 1}, 0, 3600, 50, 100, 2, 2},
        {"a late start is output time 0", {1, 90000}, {25, 1}, 126000, 3600, 50, 50, 1, 1},
        {"29.97 to 25", {1001, 30000}, {25, 1}, 0, 1, 60, 50, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::int64_t> counts =
            Counts(c.timeBase, c.rate, c.start, c.step, c.pictures);
        EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), std::int64_t{0}), c.total);
        EXPECT_EQ(*std::min_element(counts.begin(), counts.end()), c.fewest);
        EXPECT_EQ(*std::max_element(counts.begin(), counts.end()), c.most);
    }
}

TEST(FrameSlots, SlotsFollowOnWithoutGapsOrOverlaps) {
    CFrameSlots slots({1, 1000}, {30000, 1001});
    slots.SlotOf(0);
    std::int64_t expectedNext = 0;
    for (int i = 1; i <= 25; ++i) {
        // Next is read before Fill moves it on, so it must equal the sum of all earlier counts.
        ASSERT_EQ(slots.Next(), expectedNext);
        expectedNext += slots.Fill(slots.SlotOf(i * 40));
    }
    EXPECT_EQ(expectedNext, 30);  // one second of output
}

TEST(FrameSlots, AShortOrBackwardClipStillGivesAFrame) {
    CFrameSlots tiny({1, 1000}, {25, 1});
    tiny.SlotOf(0);
    // FillLast gives at least one frame, even where the end rounds to slot 0.
    EXPECT_EQ(tiny.FillLast(tiny.SlotOf(5)), 1);  // 5 ms: less than half a frame

    CFrameSlots backward({1, 1000}, {25, 1});
    backward.SlotOf(1000);
    EXPECT_EQ(backward.Fill(backward.SlotOf(960)), 0);  // a picture before the first: no frames
    // 80 ms after the first picture is two frames at 25 per second; the step backward has not
    // moved the position.
    EXPECT_EQ(backward.Fill(backward.SlotOf(1080)), 2);
}

}  // namespace
}  // namespace cuda_transcoder
