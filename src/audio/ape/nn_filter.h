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
    // ... or applies it (encoding). A filter either compresses or decompresses from its last
    // Reset on: the two keep their coefficients' adaption differently.
    std::int32_t Compress(std::int32_t input);
    void Compress(std::int32_t* values, std::size_t count);
    // Compresses `count` values of two channels with their own filters, a value of each in turn:
    // the filters are independent, and each one's wait for the sample it has just stored overlaps
    // the other's work.
    static void Compress(NNFilter& first, std::int32_t* firstValues, NNFilter& second,
                         std::int32_t* secondValues, std::size_t count);

  private:
    using Buffer = std::vector<std::int16_t, AlignedAllocator<std::int16_t, 64>>;

    std::int32_t DecompressOne(std::int32_t input);
    std::int32_t CompressOne(std::int32_t input);
    std::int32_t Scale(std::int32_t dot) const;
    // Stores a reconstructed sample and its adaption step in the next slot.
    void Store(std::int32_t value);
    // Halves the steps of the three slots a new sample in `slot` shortens.
    void Halve(std::size_t slot);
    // Moves on to the next slot, back to the start of the buffers at the end.
    void Advance();

    const NNKernelOps* ops_;
    int order_;
    int shift_;
    std::int32_t rounding_;
    // Slots kept before the next one: the window, one more for the encoder's deferred move, and
    // the steps still halved.
    std::size_t lead_;
    std::int32_t average_ = 0;
    // Compressing: the sign the previous residual gives its coefficients' move, which is made in
    // one pass with the next dot product.
    int direction_ = 0;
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
