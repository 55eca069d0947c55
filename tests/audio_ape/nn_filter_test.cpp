// The NN filters on every kernel: the vector kernels give the scalar kernel's results bit for bit,
// with the 32-bit wrap of the dot product and the 16-bit wrap of the coefficients, and decoding
// undoes encoding. Kernels the CPU lacks are skipped.
#include "audio/ape/nn_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "audio/ape/nn_kernels.h"

namespace {

using ape::NNKernel;

struct Kernel {
    NNKernel kernel;
    const char* name;
};
const Kernel kKernels[] = {{NNKernel::kScalar, "scalar"},
                           {NNKernel::kSse2, "sse2"},
                           {NNKernel::kAvx2, "avx2"},
                           {NNKernel::kAvx512, "avx512"}};

std::vector<Kernel> SupportedKernels() {
    std::vector<Kernel> out;
    for (const Kernel& k : kKernels) {
        if (ape::NNKernelSupported(k.kernel)) out.push_back(k);
    }
    return out;
}

std::vector<std::int16_t> Random16(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> value(-32768, 32767);
    std::vector<std::int16_t> out(n);
    for (std::int16_t& v : out) v = std::int16_t(value(rng));
    return out;
}

// Tap patterns for the kernels alone; the extremes make every pair of products overflow 32 bits.
struct Taps {
    const char* name;
    std::vector<std::int16_t> (*make)(std::size_t n, unsigned seed);
};
const Taps kTaps[] = {
    {"random", Random16},
    {"all -32768", [](std::size_t n, unsigned) { return std::vector<std::int16_t>(n, -32768); }},
    {"alternating extremes",
     [](std::size_t n, unsigned) {
         std::vector<std::int16_t> out(n);
         for (std::size_t i = 0; i < n; ++i) out[i] = i % 2 ? 32767 : -32768;
         return out;
     }},
};

// Orders of the levels, and others that leave tails for every vector width.
const int kKernelOrders[] = {1, 7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 47, 64, 256, 1280, 1283};

// The wide sum, reduced modulo 2^32 afterwards.
std::int32_t WideDot(const std::int16_t* a, const std::int16_t* b, int n) {
    std::int64_t sum = 0;
    for (int i = 0; i < n; ++i) sum += std::int64_t(a[i]) * b[i];
    return std::int32_t(std::uint32_t(std::uint64_t(sum)));
}

std::int16_t Wrap16(int v) { return std::int16_t(std::uint16_t(unsigned(v))); }

TEST(NNKernelTest, DotAndAdaptionWrapLikeWideArithmetic) {
    for (const Kernel& k : SupportedKernels()) {
        const ape::NNKernelOps& ops = ape::NNKernelOpsFor(k.kernel);
        for (const Taps& taps : kTaps) {
            for (int order : kKernelOrders) {
                SCOPED_TRACE(std::string(k.name) + ", " + taps.name + ", order " +
                             std::to_string(order));
                const std::vector<std::int16_t> coefficients = taps.make(order, 1);
                // One element in, as the filters' history windows are never aligned.
                std::vector<std::int16_t> history = taps.make(order + 1, 2);
                std::vector<std::int16_t> steps = taps.make(order + 1, 3);
                const std::int32_t expected =
                    WideDot(coefficients.data(), history.data() + 1, order);

                EXPECT_EQ(ops.dot(coefficients.data(), history.data() + 1, order), expected);
                for (int direction : {-1, 0, 1}) {
                    std::vector<std::int16_t> fused = coefficients;
                    EXPECT_EQ(ops.dotAndAdapt(fused.data(), history.data() + 1, steps.data() + 1,
                                              order, direction),
                              expected);
                    std::vector<std::int16_t> moved = coefficients;
                    if (direction != 0) ops.adapt(moved.data(), steps.data() + 1, order, direction);
                    for (int i = 0; i < order; ++i) {
                        const std::int16_t want =
                            Wrap16(coefficients[i] + direction * steps[i + 1]);
                        ASSERT_EQ(fused[i], want)
                            << "fused, tap " << i << ", direction " << direction;
                        ASSERT_EQ(moved[i], want)
                            << "adapt, tap " << i << ", direction " << direction;
                    }
                }
            }
        }
    }
}

// The encoder's order: the coefficients move first and the dot product takes the moved ones. The
// extremes wrap the moves at 16 bits (-32768 - 32767, -(-32768)) as well as the sums at 32.
TEST(NNKernelTest, AdaptionThenDotWrapLikeWideArithmetic) {
    for (const Kernel& k : SupportedKernels()) {
        const ape::NNKernelOps& ops = ape::NNKernelOpsFor(k.kernel);
        for (const Taps& coefficientTaps : kTaps) {
            for (const Taps& stepTaps : kTaps) {
                for (int order : kKernelOrders) {
                    SCOPED_TRACE(std::string(k.name) + ", coefficients " + coefficientTaps.name +
                                 ", steps " + stepTaps.name + ", order " + std::to_string(order));
                    const std::vector<std::int16_t> coefficients = coefficientTaps.make(order, 4);
                    std::vector<std::int16_t> history = Random16(order + 1, 5);
                    std::vector<std::int16_t> steps = stepTaps.make(order + 1, 6);
                    for (int direction : {-1, 0, 1}) {
                        std::vector<std::int16_t> want(order);
                        for (int i = 0; i < order; ++i)
                            want[i] = Wrap16(coefficients[i] + direction * steps[i + 1]);
                        std::vector<std::int16_t> moved = coefficients;
                        EXPECT_EQ(ops.adaptAndDot(moved.data(), history.data() + 1,
                                                  steps.data() + 1, order, direction),
                                  WideDot(want.data(), history.data() + 1, order))
                            << "direction " << direction;
                        ASSERT_EQ(moved, want) << "direction " << direction;
                    }
                }
            }
        }
    }
}

// Long enough to wrap the history buffer several times.
constexpr std::size_t kSamples = 20000;

std::vector<std::int32_t> UniformSignal(std::int32_t low, std::int32_t high, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<std::int32_t> value(low, high);
    std::vector<std::int32_t> out(kSamples);
    for (std::int32_t& v : out) v = value(rng);
    return out;
}

// Runs of full-scale values of random length and sign, with some silence between.
std::vector<std::int32_t> FullScaleRuns(std::int32_t amplitude, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> length(1, 40);
    std::uniform_int_distribution<int> kind(0, 4);
    std::vector<std::int32_t> out;
    while (out.size() < kSamples) {
        const int k = kind(rng);
        const std::int32_t v = k == 0 ? 0 : k % 2 ? amplitude : -amplitude - 1;
        out.insert(out.end(), std::size_t(length(rng)), v);
    }
    out.resize(kSamples);
    return out;
}

// A tone that a filter learns to predict, so its coefficients grow large, with noise on top.
std::vector<std::int32_t> NoisyTone(double amplitude, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, amplitude / 50);
    std::vector<std::int32_t> out(kSamples);
    for (std::size_t i = 0; i < kSamples; ++i)
        out[i] = std::int32_t(amplitude * std::sin(double(i) * 0.031) + noise(rng));
    return out;
}

struct Signal {
    const char* name;
    std::vector<std::int32_t> samples;
};

std::vector<Signal> Signals() {
    constexpr std::int32_t k24 = (1 << 23) - 1;
    return {
        {"random 16-bit", UniformSignal(-32768, 32767, 11)},
        {"full-scale 16-bit runs", FullScaleRuns(32767, 12)},
        {"16-bit tone", NoisyTone(30000, 13)},
        {"random 24-bit", UniformSignal(-k24 - 1, k24, 14)},
        {"full-scale 24-bit runs", FullScaleRuns(k24, 15)},
        {"24-bit tone", NoisyTone(8.0e6, 16)},
    };
}

// Every order and shift the levels use, and orders that leave tails for the vector kernels.
struct Stage {
    int order;
    int shift;
};
const Stage kStages[] = {{16, 11}, {64, 11}, {32, 10}, {256, 13}, {1280, 15}, {24, 11}, {40, 12}};

std::vector<std::int32_t> CompressAll(ape::NNFilter& filter, const std::vector<std::int32_t>& in) {
    std::vector<std::int32_t> out(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) out[i] = filter.Compress(in[i]);
    return out;
}

std::vector<std::int32_t> DecompressAll(ape::NNFilter& filter,
                                        const std::vector<std::int32_t>& in) {
    std::vector<std::int32_t> out(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) out[i] = filter.Decompress(in[i]);
    return out;
}

// The index of the first difference, or -1.
long FirstDifference(const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i] != b[i]) return long(i);
    }
    return a.size() == b.size() ? -1 : long(std::min(a.size(), b.size()));
}

TEST(NNFilterTest, EveryKernelEncodesLikeScalarAndDecodesBack) {
    const std::vector<Signal> signals = Signals();
    for (const Stage& stage : kStages) {
        for (const Signal& signal : signals) {
            ape::NNFilter reference(stage.order, stage.shift, NNKernel::kScalar);
            const std::vector<std::int32_t> residuals = CompressAll(reference, signal.samples);
            for (const Kernel& k : SupportedKernels()) {
                SCOPED_TRACE(std::string(k.name) + ", order " + std::to_string(stage.order) + "/" +
                             std::to_string(stage.shift) + ", " + signal.name);
                ape::NNFilter encoder(stage.order, stage.shift, k.kernel);
                EXPECT_EQ(FirstDifference(CompressAll(encoder, signal.samples), residuals), -1);
                ape::NNFilter decoder(stage.order, stage.shift, k.kernel);
                EXPECT_EQ(FirstDifference(DecompressAll(decoder, residuals), signal.samples), -1);
            }
        }
    }
}

// A decoder fed arbitrary residuals (a damaged file) still agrees across kernels.
TEST(NNFilterTest, EveryKernelDecodesArbitraryResidualsLikeScalar) {
    const std::vector<std::int32_t> residuals = UniformSignal(
        std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), 21);
    for (const Stage& stage : kStages) {
        ape::NNFilter reference(stage.order, stage.shift, NNKernel::kScalar);
        const std::vector<std::int32_t> expected = DecompressAll(reference, residuals);
        for (const Kernel& k : SupportedKernels()) {
            SCOPED_TRACE(std::string(k.name) + ", order " + std::to_string(stage.order));
            ape::NNFilter decoder(stage.order, stage.shift, k.kernel);
            EXPECT_EQ(FirstDifference(DecompressAll(decoder, residuals), expected), -1);
        }
    }
}

TEST(NNFilterTest, ResetForgetsEverything) {
    const std::vector<std::int32_t> samples = NoisyTone(20000, 31);
    ape::NNFilter filter(256, 13);
    const std::vector<std::int32_t> first = CompressAll(filter, samples);
    filter.Reset();
    EXPECT_EQ(FirstDifference(CompressAll(filter, samples), first), -1);
}

TEST(NNFilterTest, Avx2IsChosenWhereAvailable) {
    if (!ape::NNKernelSupported(NNKernel::kAvx2)) GTEST_SKIP() << "no AVX2 on this CPU";
    if (ape::NNKernelSupported(NNKernel::kAvx512)) GTEST_SKIP() << "AVX-512 is chosen here";
    EXPECT_EQ(ape::BestNNKernel(), NNKernel::kAvx2);
}

// Where the CPU lacks AVX-512 (F and BW) the AVX-512 kernel is never chosen and none of the cases
// above ran it: this test says so by being skipped.
TEST(NNFilterTest, Avx512IsChosenWhereAvailable) {
    if (!ape::NNKernelSupported(NNKernel::kAvx512)) {
        EXPECT_NE(ape::BestNNKernel(), NNKernel::kAvx512);
        GTEST_SKIP() << "no AVX-512 (F and BW) on this CPU: the AVX-512 kernel's equality cases "
                        "did not run";
    }
    EXPECT_EQ(ape::BestNNKernel(), NNKernel::kAvx512);
}

}  // namespace
