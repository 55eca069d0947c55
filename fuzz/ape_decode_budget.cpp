#include "ape_decode_budget.h"

#include <cstdint>
#include <vector>

#include "audio/ape/nn_filter.h"
#include "fuzz_check.h"

namespace ape_fuzz {
namespace {

// Sample-times-tap steps allowed per input: a few tenths of a second under the sanitizers.
constexpr std::uint64_t kWorkBudget = std::uint64_t(1) << 26;

// Upper bound of the steps a frame of `blocks` costs: the range decoder and predictor for each
// sample, and every tap of the level's filters; 24-bit frames may be decoded twice.
std::uint64_t FrameWork(const ape::FileInfo& info, std::uint32_t blocks) {
    const ape::NNFilterSet filters = ape::FiltersForLevel(info.level);
    std::uint64_t taps = 8;
    for (int s = 0; s < filters.count; ++s) taps += std::uint64_t(filters.stages[s].order);
    const std::uint64_t passes = info.bitsPerSample == 24 ? 2 : 1;
    return std::uint64_t(blocks) * info.channels * taps * passes;
}

}  // namespace

void DecodeWithinBudget(ape::Decoder& decoder) {
    const ape::FileInfo& info = decoder.Info();
    std::vector<std::uint8_t> pcm(3, 0xA5);  // bytes already there must stay untouched
    const std::vector<std::uint8_t> prefix = pcm;

    std::vector<std::uint8_t> out = pcm;
    FUZZ_CHECK(decoder.DecodeFrame(info.totalFrames, out) == ape::Error::kBadFrame);
    FUZZ_CHECK(out == prefix);

    std::uint64_t work = 0;
    std::uint32_t firstGood = info.totalFrames;
    std::vector<std::uint8_t> firstGoodPcm;
    for (std::uint32_t frame = 0; frame < info.totalFrames; ++frame) {
        const std::uint32_t blocks = info.FrameBlocks(frame);
        work += FrameWork(info, blocks);
        if (work > kWorkBudget) return;
        out = prefix;
        const ape::Error error = decoder.DecodeFrame(frame, out);
        if (error != ape::Error::kNone) {
            FUZZ_CHECK(out == prefix);
            continue;
        }
        FUZZ_CHECK(out.size() == prefix.size() + std::uint64_t(blocks) * info.BlockAlign());
        FUZZ_CHECK(std::equal(prefix.begin(), prefix.end(), out.begin()));
        if (firstGood == info.totalFrames) {
            firstGood = frame;
            firstGoodPcm = out;
        }
    }
    // Decoding state must not leak from one frame into another.
    if (firstGood + 1 < info.totalFrames) {
        out = prefix;
        FUZZ_CHECK(decoder.DecodeFrame(firstGood, out) == ape::Error::kNone);
        FUZZ_CHECK(out == firstGoodPcm);
    }
}

}  // namespace ape_fuzz
