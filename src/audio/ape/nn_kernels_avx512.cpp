// Built with -mavx512f -mavx512bw and chosen only on CPUs that have both. Includes nothing with
// inline functions of its own, so no AVX-512 code can stand in for a shared definition elsewhere.
// Each loop takes 64 or 32 taps at a time and leaves the rest to the AVX2 kernel, which every
// AVX-512 CPU has; the pieces' sums add up modulo 2^32 like one scalar sum.
#include <immintrin.h>

// GCC 12's extraction of a 256-bit half passes an "undefined" vector that its own warnings then
// call uninitialized (or maybe so, depending on the other options, e.g. -fsanitize=thread).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "audio/ape/nn_kernels.h"

namespace ape {
namespace {

__m512i Load(const std::int16_t* p) { return _mm512_loadu_si512(p); }

void Store(std::int16_t* p, __m512i v) { _mm512_storeu_si512(p, v); }

// The lanes' total, wrapped to 32 bits (vector adds wrap; no signed C++ arithmetic involved).
std::uint32_t Sum(__m512i v) {
    __m256i s = _mm256_add_epi32(_mm512_castsi512_si256(v), _mm512_extracti64x4_epi64(v, 1));
    __m128i t = _mm_add_epi32(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
    t = _mm_add_epi32(t, _mm_shuffle_epi32(t, _MM_SHUFFLE(1, 0, 3, 2)));
    t = _mm_add_epi32(t, _mm_shuffle_epi32(t, _MM_SHUFFLE(2, 3, 0, 1)));
    return std::uint32_t(_mm_cvtsi128_si32(t));
}

// _mm512_madd_epi16 adds pairs of products into 32-bit lanes; its one overflowing case (both
// pairs -32768 * -32768) wraps like the scalar sum.
__m512i Products(__m512i coefficients, const std::int16_t* history) {
    return _mm512_madd_epi16(coefficients, Load(history));
}

// The step, its negation (wrapping -32768 like the scalar code) or zero: a 16-bit product with
// the direction.
__m512i Step(const std::int16_t* adaption, __m512i direction) {
    return _mm512_mullo_epi16(Load(adaption), direction);
}

std::int32_t Dot(const std::int16_t* coefficients, const std::int16_t* history, int order) {
    __m512i sum0 = _mm512_setzero_si512();
    __m512i sum1 = _mm512_setzero_si512();
    int i = 0;
    for (; i + 64 <= order; i += 64) {
        sum0 = _mm512_add_epi32(sum0, Products(Load(coefficients + i), history + i));
        sum1 = _mm512_add_epi32(sum1, Products(Load(coefficients + i + 32), history + i + 32));
    }
    if (i + 32 <= order) {
        sum0 = _mm512_add_epi32(sum0, Products(Load(coefficients + i), history + i));
        i += 32;
    }
    std::uint32_t dot = Sum(_mm512_add_epi32(sum0, sum1));
    if (i < order) dot += std::uint32_t(kAvx2NNOps.dot(coefficients + i, history + i, order - i));
    return std::int32_t(dot);
}

void Adapt(std::int16_t* coefficients, const std::int16_t* adaption, int order, int direction) {
    const __m512i d = _mm512_set1_epi16(std::int16_t(direction));
    int i = 0;
    for (; i + 32 <= order; i += 32)
        Store(coefficients + i, _mm512_add_epi16(Load(coefficients + i), Step(adaption + i, d)));
    if (i < order) kAvx2NNOps.adapt(coefficients + i, adaption + i, order - i, direction);
}

// `kAdaptFirst` moves the coefficients before their products are taken, otherwise after.
template <bool kAdaptFirst>
std::int32_t Fused(std::int16_t* coefficients, const std::int16_t* history,
                   const std::int16_t* adaption, int order, int direction) {
    const __m512i d = _mm512_set1_epi16(std::int16_t(direction));
    __m512i sum0 = _mm512_setzero_si512();
    __m512i sum1 = _mm512_setzero_si512();
    int i = 0;
    for (; i + 64 <= order; i += 64) {
        const __m512i c0 = Load(coefficients + i);
        const __m512i c1 = Load(coefficients + i + 32);
        const __m512i m0 = _mm512_add_epi16(c0, Step(adaption + i, d));
        const __m512i m1 = _mm512_add_epi16(c1, Step(adaption + i + 32, d));
        Store(coefficients + i, m0);
        Store(coefficients + i + 32, m1);
        sum0 = _mm512_add_epi32(sum0, Products(kAdaptFirst ? m0 : c0, history + i));
        sum1 = _mm512_add_epi32(sum1, Products(kAdaptFirst ? m1 : c1, history + i + 32));
    }
    if (i + 32 <= order) {
        const __m512i c0 = Load(coefficients + i);
        const __m512i m0 = _mm512_add_epi16(c0, Step(adaption + i, d));
        Store(coefficients + i, m0);
        sum0 = _mm512_add_epi32(sum0, Products(kAdaptFirst ? m0 : c0, history + i));
        i += 32;
    }
    std::uint32_t dot = Sum(_mm512_add_epi32(sum0, sum1));
    if (i < order) {
        const auto rest = kAdaptFirst ? kAvx2NNOps.adaptAndDot : kAvx2NNOps.dotAndAdapt;
        dot +=
            std::uint32_t(rest(coefficients + i, history + i, adaption + i, order - i, direction));
    }
    return std::int32_t(dot);
}

std::int32_t DotAndAdapt(std::int16_t* coefficients, const std::int16_t* history,
                         const std::int16_t* adaption, int order, int direction) {
    return Fused<false>(coefficients, history, adaption, order, direction);
}

std::int32_t AdaptAndDot(std::int16_t* coefficients, const std::int16_t* history,
                         const std::int16_t* adaption, int order, int direction) {
    return Fused<true>(coefficients, history, adaption, order, direction);
}

}  // namespace

const NNKernelOps kAvx512NNOps = {Dot, Adapt, DotAndAdapt, AdaptAndDot};

}  // namespace ape
