#include "audio/ape/nn_filter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace ape {
namespace {

// Slots used before the history is moved back to the start of its buffer.
constexpr std::size_t kWindow = 4096;
// How far back a new sample still halves an adaption step.
constexpr std::size_t kHalvedBack = 8;

std::int16_t Saturate16(std::int32_t v) {
    return std::int16_t(std::clamp<std::int32_t>(v, -32768, 32767));
}

}  // namespace

NNFilterSet FiltersForLevel(int level) {
    switch (level) {
        case 2000:
            return {1, {{16, 11}}};
        case 3000:
            return {1, {{64, 11}}};
        case 4000:
            return {2, {{32, 10}, {256, 13}}};
        case 5000:
            return {3, {{16, 11}, {256, 13}, {1280, 15}}};
        default:
            return {0, {}};
    }
}

NNFilter::NNFilter(int order, int shift) : NNFilter(order, shift, BestNNKernel()) {}

NNFilter::NNFilter(int order, int shift, NNKernel kernel)
    : ops_(&NNKernelOpsFor(kernel)),
      order_(order),
      shift_(shift),
      rounding_(1 << (shift - 1)),
      lead_(std::max<std::size_t>(order + 1, kHalvedBack + 1)),
      coefficients_(order),
      history_(kWindow + lead_),
      adaption_(kWindow + lead_) {
    Reset();
}

void NNFilter::Reset() {
    std::fill(coefficients_.begin(), coefficients_.end(), 0);
    std::fill(history_.begin(), history_.end(), 0);
    std::fill(adaption_.begin(), adaption_.end(), 0);
    average_ = 0;
    direction_ = 0;
    at_ = lead_;
}

// The rounding is added in 32 bits and wraps, as the format's own code does: large 24-bit
// signals reach that range, and a wider sum would decode them differently.
inline std::int32_t NNFilter::Scale(std::int32_t dot) const {
    return std::int32_t(std::uint32_t(dot) + std::uint32_t(rounding_)) >> shift_;
}

inline void NNFilter::Store(std::int32_t value) {
    history_[at_] = Saturate16(value);
    const std::int64_t magnitude = std::llabs(std::int64_t(value));
    int step = 0;  // -32 to 32
    if (magnitude != 0) {
        const std::int64_t average = average_;
        step = magnitude > average * 3 ? 32 : magnitude > average + average / 3 ? 16 : 8;
        if (value > 0) step = -step;
    }
    adaption_[at_] = std::int16_t(step);
    average_ = std::int32_t(average_ + (magnitude - average_) / 16);
}

inline void NNFilter::Halve(std::size_t slot) {
    adaption_[slot - 1] >>= 1;
    adaption_[slot - 2] >>= 1;
    adaption_[slot - kHalvedBack] >>= 1;
}

inline void NNFilter::Advance() {
    if (++at_ == history_.size()) {
        std::memmove(history_.data(), history_.data() + kWindow, lead_ * sizeof(std::int16_t));
        std::memmove(adaption_.data(), adaption_.data() + kWindow, lead_ * sizeof(std::int16_t));
        at_ = lead_;
    }
}

inline std::int32_t NNFilter::DecompressOne(std::int32_t input) {
    const int direction = input > 0 ? -1 : input < 0 ? 1 : 0;
    const std::size_t from = at_ - order_;
    const std::int32_t dot = ops_->dotAndAdapt(coefficients_.data(), history_.data() + from,
                                               adaption_.data() + from, order_, direction);
    const std::int32_t output = std::int32_t(std::uint32_t(input) + std::uint32_t(Scale(dot)));
    Store(output);
    Halve(at_);
    Advance();
    return output;
}

std::int32_t NNFilter::Decompress(std::int32_t input) { return DecompressOne(input); }

void NNFilter::Decompress(std::int32_t* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) values[i] = DecompressOne(values[i]);
}

// The coefficients adapt to the sign of each residual, which is known only after its dot product.
// That move is made here, in one pass with the next dot product: it reads the previous window's
// steps (one slot further back) as they were before the previous sample halved three of them, so
// those halvings wait until the move is done. The order of every read and write is the one of a
// dot product, a move and then the new sample's bookkeeping, step by step.
inline std::int32_t NNFilter::CompressOne(std::int32_t input) {
    const std::size_t from = at_ - order_;
    const std::int32_t dot = ops_->adaptAndDot(coefficients_.data(), history_.data() + from,
                                               adaption_.data() + from - 1, order_, direction_);
    Halve(at_ - 1);
    const std::int32_t output = std::int32_t(std::uint32_t(input) - std::uint32_t(Scale(dot)));
    direction_ = output > 0 ? -1 : output < 0 ? 1 : 0;
    Store(input);
    Advance();
    return output;
}

std::int32_t NNFilter::Compress(std::int32_t input) { return CompressOne(input); }

void NNFilter::Compress(std::int32_t* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) values[i] = CompressOne(values[i]);
}

void NNFilter::Compress(NNFilter& first, std::int32_t* firstValues, NNFilter& second,
                        std::int32_t* secondValues, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        firstValues[i] = first.CompressOne(firstValues[i]);
        secondValues[i] = second.CompressOne(secondValues[i]);
    }
}

}  // namespace ape
