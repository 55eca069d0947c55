// The encode plan our GPU library makes from its settings words and the input's picture.

#include "gpu/transcoder/transcoder_settings.h"

#include <gtest/gtest.h>

#include <string>

namespace cuda_transcoder {
namespace {

// Checks how MakeEncodePlan turns the settings words and the input's picture into an encode plan,
// or into none when a word is unacceptable. Each plan test starts from DefaultSettings(),
// overwrites single words by index and compares the plan's fields; kPal is the input throughout.
// The last test needs no plan: it checks which preset names a speed word stands for.
const TInputPicture kPal{720, 576, {16, 15}, {25, 1}};

// A zero width, height or rate numerator takes the input's value, each on its own, while a zero
// aspect keeps the display shape rather than the input's sample aspect. So 0x288 becomes 720x288,
// and 4:3 divided by 720:288 gives 8:15. The first row pairs numerator 0 with denominator 1001 and
// still expects 25/1.
TEST(EncodePlan, SizeAspectAndRateFollowTheWordsOrTheInput) {
    const struct {
        const char* name;
        int width, height, aspectNum, aspectDen, rateNum, rateDen;
        int planWidth, planHeight;
        TRatio aspect, rate;
    } cases[] = {
        {"all from the input", 0, 0, 0, 0, 0, 1001, 720, 576, {16, 15}, {25, 1}},
        {"words given", 640, 480, 15, 16, 30000, 1001, 640, 480, {15, 16}, {30000, 1001}},
        {"aspect reduced", 640, 480, 345600, 368640, 30, 1, 640, 480, {15, 16}, {30, 1}},
        // 720x576 at 16:15 is 4:3; at 640x360 that needs 3:4
        {"display aspect kept", 640, 360, 0, 0, 50, 2, 640, 360, {3, 4}, {25, 1}},
        {"odd sizes made even", 641, 359, 1, 1, 0, 1, 640, 358, {1, 1}, {25, 1}},
        {"one side from the input", 0, 288, 0, 0, 0, 1, 720, 288, {8, 15}, {25, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCUDASettings settings = DefaultSettings();
        auto& w = settings.words;
        w[kWordWidth] = c.width;
        w[kWordHeight] = c.height;
        w[kWordAspectNum] = c.aspectNum;
        w[kWordAspectDen] = c.aspectDen;
        w[kWordRateNum] = c.rateNum;
        w[kWordRateDen] = c.rateDen;
        const auto plan = MakeEncodePlan(settings, kPal);
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->width, c.planWidth);
        EXPECT_EQ(plan->height, c.planHeight);
        // Ratios are expected in lowest terms: 345600:368640 divides by 23040 to 15:16, and a rate
        // of 50/2 becomes 25/1.
        EXPECT_EQ(plan->sampleAspect, c.aspect);
        EXPECT_EQ(plan->frameRate, c.rate);
    }
}

TEST(EncodePlan, RatesAndEncoderWords) {
    TCUDASettings settings = DefaultSettings();
    auto& w = settings.words;
    const auto defaults = MakeEncodePlan(settings, kPal);
    ASSERT_TRUE(defaults);
    EXPECT_STREQ(defaults->profile, "main");
    EXPECT_EQ(defaults->bitRate, 2000000);
    EXPECT_EQ(defaults->peakBitRate, 0);
    EXPECT_EQ(defaults->bufferBits, 0);
    EXPECT_EQ(defaults->bFrames, 3);
    EXPECT_TRUE(defaults->cabac);
    EXPECT_EQ(defaults->gopLength, 250);
    EXPECT_STREQ(X264Preset(defaults->speed), "veryfast");

    // `w` refers to the words inside `settings`, so these writes reach the next call; `defaults`
    // was made before them and keeps its values.
    w[kWordProfile] = 2;
    w[kWordBitRate] = 1000000;
    w[kWordPeakBitRate] = 1500000;
    w[kWordBFrames] = 6;
    w[kWordCabac] = 0;
    w[kWordReferenceFrames] = 1;
    w[kWordGopLength] = 50;
    const auto asked = MakeEncodePlan(settings, kPal);
    ASSERT_TRUE(asked);
    EXPECT_STREQ(asked->profile, "high");
    EXPECT_EQ(asked->peakBitRate, 1500000);
    // Twice the peak rate: 2 x 1500000 = 3000000 bits. Without a peak, as in the defaults above,
    // both are 0.
    EXPECT_EQ(asked->bufferBits, 3000000);
    EXPECT_EQ(asked->bFrames, 6);
    EXPECT_FALSE(asked->cabac);
    EXPECT_EQ(asked->referenceFrames, 1);
    EXPECT_EQ(asked->gopLength, 50);

    w[kWordPeakBitRate] = 500000;  // below the bit rate: raised to it
    EXPECT_EQ(MakeEncodePlan(settings, kPal)->peakBitRate, 1000000);
}

TEST(EncodePlan, WordsOutOfRangeMakeNoPlan) {
    const struct {
        const char* name;
        std::size_t word;
        int value;
    } cases[] = {
        {"profile 3", kWordProfile, 3},     {"profile -1", kWordProfile, -1},
        {"negative width", kWordWidth, -2}, {"huge height", kWordHeight, 20000},
        {"no bit rate", kWordBitRate, 0},   {"rate denominator 0", kWordRateDen, 0},
        {"reserved word 17", 17, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCUDASettings settings = DefaultSettings();
        // Set before the row's own word, so that the row with denominator 0 has a rate that needs
        // one; with numerator 0 the rate would come from the input.
        settings.words[kWordRateNum] = 25;
        settings.words[c.word] = c.value;
        EXPECT_FALSE(MakeEncodePlan(settings, kPal));
    }
    // The limit is on the rate, not on the numerator: 30000 over 1001 is accepted in the first
    // test, 30000 over 1 makes no plan.
    TCUDASettings tooFast = DefaultSettings();
    tooFast.words[kWordRateNum] = 30000;
    tooFast.words[kWordRateDen] = 1;
    EXPECT_FALSE(MakeEncodePlan(tooFast, kPal));
}

TEST(EncodePlan, SpeedWordsNameBothEncodersPresets) {
    const struct {
        int speed;
        const char* x264;
        const char* nvenc;
    } cases[] = {{-3, "ultrafast", "p1"}, {0, "ultrafast", "p1"}, {2, "veryfast", "p2"},
                 {5, "medium", "p4"},     {8, "veryslow", "p7"},  {12, "veryslow", "p7"}};
    // Speeds past either end take the preset of that end: -3 gives what 0 gives, and 12 what 8
    // gives.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        EXPECT_STREQ(X264Preset(c.speed), c.x264);
        EXPECT_STREQ(NvencPreset(c.speed), c.nvenc);
    }
}

}  // namespace
}  // namespace cuda_transcoder
