/*
 * Checks the caller's settings words and turns them, with the input's size, aspect and rate, into
 * the plan an encoder is opened with. Words that would change the result's meaning, such as size,
 * rate or profile, are refused when out of range, while tuning words are clamped or replaced by a
 * default. The preset lookups clamp again, so they accept an unchecked speed.
 */
#include "gpu/transcoder/transcoder_settings.h"

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>

namespace cuda_transcoder {

namespace {

constexpr int kLargestSide = 16384;  // H.264's level 6.2 width, far past any real picture
constexpr int kFastestRate = 1000;   // frames per second; beyond it the words are a mistake

constexpr std::array<const char*, 9> kX264Presets = {
    "ultrafast", "superfast", "veryfast", "faster", "fast", "medium", "slow", "slower", "veryslow"};
constexpr std::array<const char*, 7> kNvencPresets = {"p1", "p2", "p3", "p4", "p5", "p6", "p7"};

TRatio Reduced(std::int64_t num, std::int64_t den) {
    const std::int64_t divisor = std::gcd(num, den);
    if (divisor > 1) {
        num /= divisor;
        den /= divisor;
    }
    // Keep within 32 bits while keeping the value: halve both until they fit.
    while (num > std::numeric_limits<int>::max() || den > std::numeric_limits<int>::max()) {
        // Rounding up keeps a side of 1 at 1, so neither side can reach 0.
        num = (num + 1) / 2;
        den = (den + 1) / 2;
    }
    return {static_cast<int>(num), static_cast<int>(den)};
}

bool Valid(const TRatio& ratio) { return ratio.num > 0 && ratio.den > 0; }

int EvenSide(int requested, int input) {
    const int side = requested > 0 ? requested : input;
    // Clears the lowest bit: 1279 becomes 1278. Sides below 2 pass unchanged for MakeEncodePlan to
    // refuse.
    return side < 2 ? side : side & ~1;
}

}  // namespace

TCUDASettings DefaultSettings() {
    // The braces zero the words not set below, among them the size, the aspect and the reserved
    // words.
    TCUDASettings settings{};
    auto& w = settings.words;
    w[kWordFlavour] = 0;
    w[kWordProfile] = 1;
    w[kWordStreamIndex] = -1;
    w[kWordBFrames] = 3;
    w[kWordCabac] = 1;
    w[kWordUnused9] = 1;
    w[kWordReferenceFrames] = 0;
    w[kWordGopLength] = 250;
    w[kWordSpeed] = 2;
    w[kWordBitRate] = 2000000;
    w[kWordPeakBitRate] = 0;
    w[kWordThreads] = 0;
    w[kWordRateNum] = 0;
    w[kWordRateDen] = 1;
    return settings;
}

std::optional<TEncodePlan> MakeEncodePlan(const TCUDASettings& settings,
                                          const TInputPicture& input) {
    const auto& w = settings.words;
    static constexpr const char* kProfiles[] = {"baseline", "main", "high"};
    // Checked before the word is used as an index into kProfiles.
    if (w[kWordProfile] < 0 || w[kWordProfile] > 2) return std::nullopt;

    TEncodePlan plan;
    plan.profile = kProfiles[w[kWordProfile]];
    plan.width = EvenSide(w[kWordWidth], input.width);
    plan.height = EvenSide(w[kWordHeight], input.height);
    // Negative words need their own test, because EvenSide treats them like 0 and takes the
    // input's side.
    if (plan.width < 2 || plan.height < 2 || plan.width > kLargestSide ||
        plan.height > kLargestSide || w[kWordWidth] < 0 || w[kWordHeight] < 0)
        return std::nullopt;

    if (w[kWordAspectNum] > 0 && w[kWordAspectDen] > 0) {
        plan.sampleAspect = Reduced(w[kWordAspectNum], w[kWordAspectDen]);
    } else {
        // Keep the picture's shape: the input's display aspect over the output's pixels.
        const TRatio in = Valid(input.sampleAspect) ? input.sampleAspect : TRatio{1, 1};
        // The first factor makes the product 64 bits wide. A 1440x1080 input with 4:3 pixels going
        // to 1280x720 gives 4147200 over 4147200, which is 1:1.
        plan.sampleAspect = Reduced(std::int64_t{in.num} * input.width * plan.height,
                                    std::int64_t{in.den} * input.height * plan.width);
    }

    if (w[kWordRateNum] > 0) {
        if (w[kWordRateDen] <= 0) return std::nullopt;
        plan.frameRate = Reduced(w[kWordRateNum], w[kWordRateDen]);
    } else {
        plan.frameRate = Valid(input.frameRate) ? input.frameRate : TRatio{25, 1};
    }
    // Multiplying in 64 bits avoids both rounding and overflow: 1000/1 passes, 1001/1 is refused.
    if (plan.frameRate.num > std::int64_t{kFastestRate} * plan.frameRate.den) return std::nullopt;

    if (w[kWordBitRate] <= 0) return std::nullopt;
    plan.bitRate = w[kWordBitRate];
    if (w[kWordPeakBitRate] > 0) {
        // With a bit rate of 2000000, a peak of 1500000 becomes 2000000 and the buffer 4000000
        // bits.
        plan.peakBitRate = std::max<std::int64_t>(w[kWordPeakBitRate], plan.bitRate);
        plan.bufferBits = 2 * plan.peakBitRate;
    }

    plan.bFrames = std::clamp(w[kWordBFrames], 0, 16);
    plan.cabac = w[kWordCabac] != 0;
    plan.referenceFrames = std::clamp(w[kWordReferenceFrames], 0, 16);
    plan.gopLength = w[kWordGopLength] > 0 ? w[kWordGopLength] : 250;
    plan.speed = std::clamp(w[kWordSpeed], 0, static_cast<int>(kX264Presets.size()) - 1);
    plan.threads = std::clamp(w[kWordThreads], 0, 64);
    if (w[16] != 0 || w[17] != 0 || w[18] != 0) return std::nullopt;
    return plan;
}

const char* X264Preset(int speed) {
    return kX264Presets[std::clamp(speed, 0, static_cast<int>(kX264Presets.size()) - 1)];
}

const char* NvencPreset(int speed) {
    const int last = static_cast<int>(kX264Presets.size()) - 1;
    // Spreads nine speeds over seven presets, multiplying first so the integer division keeps the
    // steps: 2 * 6 / 8 = 1 gives "p2", 8 gives index 6, "p7".
    const int index =
        std::clamp(speed, 0, last) * (static_cast<int>(kNvencPresets.size()) - 1) / last;
    return kNvencPresets[index];
}

}  // namespace cuda_transcoder
