// Decoding a run of residuals in place gives what decoding them one at a time gives, on every
// kernel and across the history's moves back to the start of its buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "audio/ape/nn_filter.h"
#include "audio/ape/nn_kernels.h"

namespace {

using ape::NNKernel;

// Feeds the same 20000 values to separate filters of equal order, shift and kernel, one value per
// call in the first and in place over uneven runs in the others, and requires identical output. A
// filter carries its history and coefficients from call to call, so each path gets a fresh filter
// and takes the values in order. The single-value result is the reference for its own kernel;
// nothing here compares one kernel with another. The encoding test also codes two channels in one
// call and decodes one of them back.
TEST(NNFilterBlockTest, InPlaceRunsDecodeLikeSingleValues) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::int32_t> small(-3000, 3000);
    std::uniform_int_distribution<std::int32_t> any(INT32_MIN, INT32_MAX);
    std::vector<std::int32_t> residuals(20000);
    for (std::size_t i = 0; i < residuals.size(); ++i)
        residuals[i] = i % 97 == 0 ? any(rng) : small(rng);  // a few wild values, as damage gives

    // Run lengths that end on and beside the 4096-slot window, and a single value.
    const std::size_t runs[] = {1, 4095, 4096, 4097, 3, 7708};
    const struct {
        int order, shift;
    } stages[] = {{16, 11}, {32, 10}, {64, 11}, {256, 13}, {1280, 15}};
    for (const NNKernel kernel :
         {NNKernel::kScalar, NNKernel::kSse2, NNKernel::kAvx2, NNKernel::kAvx512}) {
        // Kernels the CPU can't run are passed over without a message, so a pass covers just the
        // supported ones.
        if (!ape::NNKernelSupported(kernel)) continue;
        for (const auto& stage : stages) {
            SCOPED_TRACE("kernel " + std::to_string(int(kernel)) + ", order " +
                         std::to_string(stage.order));
            ape::NNFilter single(stage.order, stage.shift, kernel);
            std::vector<std::int32_t> expected(residuals.size());
            for (std::size_t i = 0; i < residuals.size(); ++i)
                expected[i] = single.Decompress(residuals[i]);

            ape::NNFilter block(stage.order, stage.shift, kernel);
            // A fresh copy for each stage, since the block call overwrites its input with the
            // decoded values.
            std::vector<std::int32_t> values = residuals;
            std::size_t at = 0;
            for (const std::size_t run : runs) {
                // The runs end at 1, 4096, 8192, 12289, 12292 and 20000, so calls stop exactly on
                // multiples of 4096 as well as just past them.
                block.Decompress(values.data() + at, run);
                at += run;
            }
            // The run lengths must add up to the signal's length; a shorter sum would leave raw
            // residuals at the end of the buffer.
            ASSERT_EQ(at, values.size());
            EXPECT_EQ(values, expected);
        }
    }
}

// Compressing runs in place, alone or two channels side by side, gives what compressing one value
// at a time gives, across the history's moves; and decoding restores the input.
TEST(NNFilterBlockTest, InPlaceAndSideBySideRunsEncodeLikeSingleValues) {
    std::mt19937 rng(8);
    std::normal_distribution<double> tone(0.0, 6000.0);
    std::uniform_int_distribution<std::int32_t> any(-(1 << 23), (1 << 23) - 1);
    std::vector<std::int32_t> left(20000), right(20000);
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = std::int32_t(20000 * std::sin(double(i) * 0.02) + tone(rng));
        // Every 89th value spans the signed 24-bit range, -8388608 to 8388607, among much quieter
        // noise.
        right[i] = i % 89 == 0 ? any(rng) : std::int32_t(tone(rng));
    }
    const std::size_t runs[] = {1, 4095, 4096, 4097, 3, 7708};
    const struct {
        int order, shift;
    } stages[] = {{16, 11}, {32, 10}, {64, 11}, {256, 13}, {1280, 15}};
    for (const NNKernel kernel :
         {NNKernel::kScalar, NNKernel::kSse2, NNKernel::kAvx2, NNKernel::kAvx512}) {
        if (!ape::NNKernelSupported(kernel)) continue;
        for (const auto& stage : stages) {
            SCOPED_TRACE("kernel " + std::to_string(int(kernel)) + ", order " +
                         std::to_string(stage.order));
            ape::NNFilter singleLeft(stage.order, stage.shift, kernel);
            ape::NNFilter singleRight(stage.order, stage.shift, kernel);
            std::vector<std::int32_t> expectedLeft(left.size()), expectedRight(right.size());
            for (std::size_t i = 0; i < left.size(); ++i) {
                expectedLeft[i] = singleLeft.Compress(left[i]);
                expectedRight[i] = singleRight.Compress(right[i]);
            }

            ape::NNFilter blockLeft(stage.order, stage.shift, kernel);
            ape::NNFilter pairLeft(stage.order, stage.shift, kernel);
            ape::NNFilter pairRight(stage.order, stage.shift, kernel);
            std::vector<std::int32_t> block = left, pairedLeft = left, pairedRight = right;
            std::size_t at = 0;
            for (const std::size_t run : runs) {
                blockLeft.Compress(block.data() + at, run);
                // Left and right hold different signals, so state leaking from one filter into the
                // other would show up in the comparisons below.
                ape::NNFilter::Compress(pairLeft, pairedLeft.data() + at, pairRight,
                                        pairedRight.data() + at, run);
                at += run;
            }
            ASSERT_EQ(at, left.size());
            EXPECT_EQ(block, expectedLeft);
            EXPECT_EQ(pairedLeft, expectedLeft);
            EXPECT_EQ(pairedRight, expectedRight);

            ape::NNFilter decoder(stage.order, stage.shift, kernel);
            // Decodes all 20000 values in one call, well past 4096, where the encoder took six
            // runs. It overwrites the residuals, so it has to follow their comparison with
            // expectedRight.
            decoder.Decompress(pairedRight.data(), pairedRight.size());
            EXPECT_EQ(pairedRight, right);
        }
    }
}

}  // namespace
