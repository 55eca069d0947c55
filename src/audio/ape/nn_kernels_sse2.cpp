// Built with -msse2. Includes nothing with inline functions of its own, so no SSE2 code can stand
// in for a shared definition elsewhere.
#include <emmintrin.h>

#include "audio/ape/nn_kernels.h"

namespace ape {
namespace {

// Unaligned for the same reason as in the wider kernels: the history and adaption windows slide by
// one 16-bit slot per sample.
__m128i Load(const std::int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

void Store(std::int16_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Adds the four 32-bit lanes in two folds: the upper pair onto the lower, then the neighbour.
// Lanes 1, 2, 3, 4 become 4, 6, 4, 6 and then 10, modulo 2^32.
std::uint32_t Sum(__m128i v) {
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
    return std::uint32_t(_mm_cvtsi128_si32(v));
}

// _mm_madd_epi16 adds pairs of products into 32-bit lanes; its one overflowing case (both pairs
// -32768 * -32768) wraps like the scalar sum, so every order of summing gives the same bits.
std::int32_t Dot(const std::int16_t* coefficients, const std::int16_t* history, int order) {
    __m128i sum0 = _mm_setzero_si128();
    __m128i sum1 = _mm_setzero_si128();
    int i = 0;
    // The two sums are independent, so their additions can overlap. For order 28 this loop takes
    // 16 taps, the block below 8, and the scalar kernel the last 4.
    for (; i + 16 <= order; i += 16) {
        sum0 = _mm_add_epi32(sum0, _mm_madd_epi16(Load(coefficients + i), Load(history + i)));
        sum1 =
            _mm_add_epi32(sum1, _mm_madd_epi16(Load(coefficients + i + 8), Load(history + i + 8)));
    }
    if (i + 8 <= order) {
        sum0 = _mm_add_epi32(sum0, _mm_madd_epi16(Load(coefficients + i), Load(history + i)));
        i += 8;
    }
    std::uint32_t dot = Sum(_mm_add_epi32(sum0, sum1));
    // At most 7 taps remain. Their sum is added as unsigned, so the total wraps as one long scalar
    // sum would.
    if (i < order) dot += std::uint32_t(kScalarNNOps.dot(coefficients + i, history + i, order - i));
    return std::int32_t(dot);
}

// Fixes the sign at compile time. Adding and subtracting both wrap at 16 bits, which keeps the
// coefficients equal to those of the scalar loop.
template <bool kAdd>
__m128i Move(__m128i coefficients, __m128i steps) {
    return kAdd ? _mm_add_epi16(coefficients, steps) : _mm_sub_epi16(coefficients, steps);
}

// Returns the number of taps moved, a multiple of 8, so that the caller can pass the rest on from
// that index.
template <bool kAdd>
int AdaptVectors(std::int16_t* coefficients, const std::int16_t* adaption, int order) {
    int i = 0;
    for (; i + 8 <= order; i += 8)
        Store(coefficients + i, Move<kAdd>(Load(coefficients + i), Load(adaption + i)));
    return i;
}

// Only +1 and -1 are meant here, since 0 would be treated as -1.
void Adapt(std::int16_t* coefficients, const std::int16_t* adaption, int order, int direction) {
    const int i = direction > 0 ? AdaptVectors<true>(coefficients, adaption, order)
                                : AdaptVectors<false>(coefficients, adaption, order);
    if (i < order) kScalarNNOps.adapt(coefficients + i, adaption + i, order - i, direction);
}

// Multiplies the old coefficients and stores the moved ones in a single pass over the array.
template <bool kAdd>
std::int32_t DotAndAdaptWith(std::int16_t* coefficients, const std::int16_t* history,
                             const std::int16_t* adaption, int order) {
    __m128i sum0 = _mm_setzero_si128();
    __m128i sum1 = _mm_setzero_si128();
    int i = 0;
    // Unlike Dot, this has no single-vector step after the loop, so up to 15 taps go to the scalar
    // kernel: for order 24, the last 8. The result is the same either way.
    for (; i + 16 <= order; i += 16) {
        const __m128i c0 = Load(coefficients + i);
        const __m128i c1 = Load(coefficients + i + 8);
        sum0 = _mm_add_epi32(sum0, _mm_madd_epi16(c0, Load(history + i)));
        sum1 = _mm_add_epi32(sum1, _mm_madd_epi16(c1, Load(history + i + 8)));
        // Written from c0, which the product above has already used, so the move first counts in
        // the next call's dot product.
        Store(coefficients + i, Move<kAdd>(c0, Load(adaption + i)));
        Store(coefficients + i + 8, Move<kAdd>(c1, Load(adaption + i + 8)));
    }
    std::uint32_t dot = Sum(_mm_add_epi32(sum0, sum1));
    if (i < order) {
        dot += std::uint32_t(kScalarNNOps.dotAndAdapt(coefficients + i, history + i, adaption + i,
                                                      order - i, kAdd ? 1 : -1));
    }
    return std::int32_t(dot);
}

// Turns the run-time direction into one of two compiled loops. Direction 0 needs no move and goes
// to Dot, which leaves the coefficients unwritten.
std::int32_t DotAndAdapt(std::int16_t* coefficients, const std::int16_t* history,
                         const std::int16_t* adaption, int order, int direction) {
    if (direction > 0) return DotAndAdaptWith<true>(coefficients, history, adaption, order);
    if (direction < 0) return DotAndAdaptWith<false>(coefficients, history, adaption, order);
    return Dot(coefficients, history, order);
}

// direction * adaption is a 16-bit product, which wraps -32768 * -1 as the scalar sum does.
std::int32_t AdaptAndDot(std::int16_t* coefficients, const std::int16_t* history,
                         const std::int16_t* adaption, int order, int direction) {
    // SSE2 has no 16-bit sign instruction, so the step is multiplied by a vector filled with the
    // direction. A step of 16 gives 16, 0 or -16, and one loop serves all three directions.
    const __m128i d = _mm_set1_epi16(std::int16_t(direction));
    __m128i sum0 = _mm_setzero_si128();
    __m128i sum1 = _mm_setzero_si128();
    int i = 0;
    for (; i + 16 <= order; i += 16) {
        const __m128i c0 =
            _mm_add_epi16(Load(coefficients + i), _mm_mullo_epi16(Load(adaption + i), d));
        const __m128i c1 =
            _mm_add_epi16(Load(coefficients + i + 8), _mm_mullo_epi16(Load(adaption + i + 8), d));
        // Stores and products both use the moved values in c0 and c1, so nothing has to be read
        // back from memory.
        Store(coefficients + i, c0);
        Store(coefficients + i + 8, c1);
        sum0 = _mm_add_epi32(sum0, _mm_madd_epi16(c0, Load(history + i)));
        sum1 = _mm_add_epi32(sum1, _mm_madd_epi16(c1, Load(history + i + 8)));
    }
    if (i + 8 <= order) {
        const __m128i c0 =
            _mm_add_epi16(Load(coefficients + i), _mm_mullo_epi16(Load(adaption + i), d));
        Store(coefficients + i, c0);
        sum0 = _mm_add_epi32(sum0, _mm_madd_epi16(c0, Load(history + i)));
        i += 8;
    }
    std::uint32_t dot = Sum(_mm_add_epi32(sum0, sum1));
    if (i < order) {
        // The last taps, fewer than 8, also move before they are multiplied, so every tap of the
        // sum sees its adapted coefficient.
        dot += std::uint32_t(kScalarNNOps.adaptAndDot(coefficients + i, history + i, adaption + i,
                                                      order - i, direction));
    }
    return std::int32_t(dot);
}

}  // namespace

// Listed in the member order of NNKernelOps. The AVX2 kernel calls these entries for its own
// leftover taps, so they must work for short orders too.
const NNKernelOps kSse2NNOps = {Dot, Adapt, DotAndAdapt, AdaptAndDot};

}  // namespace ape
