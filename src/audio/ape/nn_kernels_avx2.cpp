// Built with -mavx2 and chosen only on CPUs that have it. Includes nothing with inline functions
// of its own, so no AVX2 code can stand in for a shared definition elsewhere.
#include <immintrin.h>

#include "audio/ape/nn_kernels.h"

namespace ape {
namespace {

// Unaligned, because the filter's history and adaption windows start one slot further on with each
// sample and so rarely fall on a 32-byte boundary.
__m256i Load(const std::int16_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

void Store(std::int16_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// Adds the eight 32-bit lanes by folding the vector in half three times. Lanes 1 to 8 become 6, 8,
// 10, 12, then 16, 20, 16, 20, then 36 in the lowest lane. The adds wrap, so the result is the
// total modulo 2^32.
std::uint32_t Sum(__m256i v) {
    __m128i s = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, _MM_SHUFFLE(1, 0, 3, 2)));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, _MM_SHUFFLE(2, 3, 0, 1)));
    return std::uint32_t(_mm_cvtsi128_si32(s));
}

// _mm256_madd_epi16 adds pairs of products into 32-bit lanes; its one overflowing case (both
// pairs -32768 * -32768) wraps like the scalar sum, so every order of summing gives the same bits.
std::int32_t Dot(const std::int16_t* coefficients, const std::int16_t* history, int order) {
    __m256i sum0 = _mm256_setzero_si256();
    __m256i sum1 = _mm256_setzero_si256();
    int i = 0;
    // Two separate sums let the additions of one half go ahead without waiting for those of the
    // other. For order 56 this loop takes 32 taps, the block below takes 16, and the last 8 go to
    // the SSE2 kernel.
    for (; i + 32 <= order; i += 32) {
        sum0 = _mm256_add_epi32(sum0, _mm256_madd_epi16(Load(coefficients + i), Load(history + i)));
        sum1 = _mm256_add_epi32(
            sum1, _mm256_madd_epi16(Load(coefficients + i + 16), Load(history + i + 16)));
    }
    if (i + 16 <= order) {
        sum0 = _mm256_add_epi32(sum0, _mm256_madd_epi16(Load(coefficients + i), Load(history + i)));
        i += 16;
    }
    std::uint32_t dot = Sum(_mm256_add_epi32(sum0, sum1));
    // Fewer than 16 taps are left here. The tail's signed result is turned back to unsigned so
    // that adding it wraps instead of overflowing.
    if (i < order) dot += std::uint32_t(kSse2NNOps.dot(coefficients + i, history + i, order - i));
    return std::int32_t(dot);
}

// The sign is a template argument, so the choice is settled at compile time and costs nothing
// inside the loops. Both operations wrap at 16 bits, as the scalar casts do: 32767 plus a step of
// 8 gives -32761.
template <bool kAdd>
__m256i Move(__m256i coefficients, __m256i steps) {
    return kAdd ? _mm256_add_epi16(coefficients, steps) : _mm256_sub_epi16(coefficients, steps);
}

// Moves whole vectors of 16 coefficients and returns how many taps were done, which is where the
// caller's tail starts: 32 for order 40.
template <bool kAdd>
int AdaptVectors(std::int16_t* coefficients, const std::int16_t* adaption, int order) {
    int i = 0;
    for (; i + 16 <= order; i += 16)
        Store(coefficients + i, Move<kAdd>(Load(coefficients + i), Load(adaption + i)));
    return i;
}

// Expects +1 or -1. A direction of 0 would take the subtracting branch, so callers with nothing to
// adapt must not come here.
void Adapt(std::int16_t* coefficients, const std::int16_t* adaption, int order, int direction) {
    const int i = direction > 0 ? AdaptVectors<true>(coefficients, adaption, order)
                                : AdaptVectors<false>(coefficients, adaption, order);
    if (i < order) kSse2NNOps.adapt(coefficients + i, adaption + i, order - i, direction);
}

// Takes the dot product and moves the coefficients in one pass, so each coefficient vector is
// loaded once. The products use the values as loaded, and only the moved copies are written back.
template <bool kAdd>
std::int32_t DotAndAdaptWith(std::int16_t* coefficients, const std::int16_t* history,
                             const std::int16_t* adaption, int order) {
    __m256i sum0 = _mm256_setzero_si256();
    __m256i sum1 = _mm256_setzero_si256();
    int i = 0;
    for (; i + 32 <= order; i += 32) {
        // c0 and c1 keep the old coefficients in registers, so the stores below can't change what
        // the products see.
        const __m256i c0 = Load(coefficients + i);
        const __m256i c1 = Load(coefficients + i + 16);
        sum0 = _mm256_add_epi32(sum0, _mm256_madd_epi16(c0, Load(history + i)));
        sum1 = _mm256_add_epi32(sum1, _mm256_madd_epi16(c1, Load(history + i + 16)));
        Store(coefficients + i, Move<kAdd>(c0, Load(adaption + i)));
        Store(coefficients + i + 16, Move<kAdd>(c1, Load(adaption + i + 16)));
    }
    if (i + 16 <= order) {
        const __m256i c0 = Load(coefficients + i);
        sum0 = _mm256_add_epi32(sum0, _mm256_madd_epi16(c0, Load(history + i)));
        Store(coefficients + i, Move<kAdd>(c0, Load(adaption + i)));
        i += 16;
    }
    std::uint32_t dot = Sum(_mm256_add_epi32(sum0, sum1));
    if (i < order) {
        // The tail gets its direction back as a number, because the SSE2 kernel takes it as an
        // argument. It too multiplies before it moves, so the split between kernels doesn't show
        // in the result.
        dot += std::uint32_t(kSse2NNOps.dotAndAdapt(coefficients + i, history + i, adaption + i,
                                                    order - i, kAdd ? 1 : -1));
    }
    return std::int32_t(dot);
}

std::int32_t DotAndAdapt(std::int16_t* coefficients, const std::int16_t* history,
                         const std::int16_t* adaption, int order, int direction) {
    if (direction > 0) return DotAndAdaptWith<true>(coefficients, history, adaption, order);
    if (direction < 0) return DotAndAdaptWith<false>(coefficients, history, adaption, order);
    // With direction 0 the coefficients stay as they are, so the plain dot product is enough and
    // nothing is written.
    return Dot(coefficients, history, order);
}

// _mm256_sign_epi16 gives the step, its negation (wrapping -32768 as the scalar sum does) or zero
// by the sign of the direction, so one loop serves all three.
std::int32_t AdaptAndDot(std::int16_t* coefficients, const std::int16_t* history,
                         const std::int16_t* adaption, int order, int direction) {
    const __m256i d = _mm256_set1_epi16(std::int16_t(direction));
    __m256i sum0 = _mm256_setzero_si256();
    __m256i sum1 = _mm256_setzero_si256();
    int i = 0;
    for (; i + 32 <= order; i += 32) {
        // The coefficients move first, and c0 and c1 hold the moved values that are both stored
        // and multiplied. With direction 0 the signed step is zero and the same values are written
        // back.
        const __m256i c0 =
            _mm256_add_epi16(Load(coefficients + i), _mm256_sign_epi16(Load(adaption + i), d));
        const __m256i c1 = _mm256_add_epi16(Load(coefficients + i + 16),
                                            _mm256_sign_epi16(Load(adaption + i + 16), d));
        Store(coefficients + i, c0);
        Store(coefficients + i + 16, c1);
        sum0 = _mm256_add_epi32(sum0, _mm256_madd_epi16(c0, Load(history + i)));
        sum1 = _mm256_add_epi32(sum1, _mm256_madd_epi16(c1, Load(history + i + 16)));
    }
    if (i + 16 <= order) {
        const __m256i c0 =
            _mm256_add_epi16(Load(coefficients + i), _mm256_sign_epi16(Load(adaption + i), d));
        Store(coefficients + i, c0);
        sum0 = _mm256_add_epi32(sum0, _mm256_madd_epi16(c0, Load(history + i)));
        i += 16;
    }
    std::uint32_t dot = Sum(_mm256_add_epi32(sum0, sum1));
    if (i < order) {
        // The remaining taps need the direction as it came, 0 included, which the SSE2 kernel's
        // adaptAndDot accepts.
        dot += std::uint32_t(kSse2NNOps.adaptAndDot(coefficients + i, history + i, adaption + i,
                                                    order - i, direction));
    }
    return std::int32_t(dot);
}

}  // namespace

// The entries must follow the member order of NNKernelOps. dotAndAdapt and adaptAndDot have the
// same signature, so swapping them would compile and change the output.
const NNKernelOps kAvx2NNOps = {Dot, Adapt, DotAndAdapt, AdaptAndDot};

}  // namespace ape
