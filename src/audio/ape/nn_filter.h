// The adaptive FIR ("neural network") filters that run ahead of the predictor. Coefficients are
// 16-bit and learn from the sign of each residual; the history holds saturated 16-bit values.
#pragma once

#include <cstdint>
#include <vector>

namespace ape {

class NNFilter {
  public:
    NNFilter(int order, int shift);
    void Reset();

    // Undoes the filter on one residual (decoding) ...
    std::int32_t Decompress(std::int32_t input);
    // ... or applies it (encoding).
    std::int32_t Compress(std::int32_t input);

  private:
    std::int32_t DotAndAdapt(int direction);
    std::int32_t Scale(std::int32_t dot) const;
    // Stores a reconstructed sample and its adaption step.
    void Remember(std::int32_t value);

    int order_;
    int shift_;
    std::int32_t rounding_;
    std::int32_t average_ = 0;
    std::size_t at_ = 0;  // index of the next history slot
    std::vector<std::int16_t> coefficients_;
    std::vector<std::int16_t> history_;
    std::vector<std::int16_t> adaption_;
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
