// The adaptive FIR ("neural network") filters that run ahead of the predictor. Coefficients are
// 16-bit and learn from the sign of each residual; the history holds saturated 16-bit values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/ape/aligned_allocator.h"
#include "audio/ape/nn_kernels.h"

namespace ape {

class NNFilter {
  public:
    // Runs on the fastest kernel this CPU supports.
    NNFilter(int order, int shift);
    // Runs on `kernel`, or on the scalar one if the CPU lacks it; every kernel gives the same
    // output.
    NNFilter(int order, int shift, NNKernel kernel);
    void Reset();

    // Undoes the filter on one residual (decoding), or on each of `count` in place ...
    std::int32_t Decompress(std::int32_t input);
    void Decompress(std::int32_t* values, std::size_t count);
    // ... or applies it (encoding).
    std::int32_t Compress(std::int32_t input);

  private:
    using Buffer = std::vector<std::int16_t, AlignedAllocator<std::int16_t, 32>>;

    std::int32_t DecompressOne(std::int32_t input);
    std::int32_t Scale(std::int32_t dot) const;
    // Stores a reconstructed sample and its adaption step.
    void Remember(std::int32_t value);

    const NNKernelOps* ops_;
    int order_;
    int shift_;
    std::int32_t rounding_;
    std::size_t lead_;  // slots kept before the next one: the window and the steps still halved
    std::int32_t average_ = 0;
    std::size_t at_ = 0;  // index of the next history slot
    Buffer coefficients_;
    Buffer history_;
    Buffer adaption_;
};

// The filter orders and shifts of each level, applied in this order when decoding.
struct NNFilterStage {
    int order;
    int shift;
};
struct NNFilterSet {
    int count;
    NNFilterStage stages[3];
};
NNFilterSet FiltersForLevel(int level);

}  // namespace ape
