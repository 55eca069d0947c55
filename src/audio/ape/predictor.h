// The adaptive predictors of format 3950 and later, for mono and for stereo (where each channel is
// also predicted from the other). `Word` is the arithmetic width: 32 bits wraps as the format's
// 16-bit path does; 64 bits is the wide path some 24-bit files need.
#pragma once

#include <cstdint>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ape {

template <typename Word>
struct WrappingMath {
    using Unsigned = std::make_unsigned_t<Word>;
    static Word Add(Word a, Word b) { return Word(Unsigned(a) + Unsigned(b)); }
    static Word Sub(Word a, Word b) { return Word(Unsigned(a) - Unsigned(b)); }
    static Word Mul(Word a, Word b) { return Word(Unsigned(a) * Unsigned(b)); }
    static Word Sign(Word a) { return Word((a > 0) - (a < 0)); }
    // a * 31 / 32, the leak of the first-order filters.
    static Word Leak(Word a) { return Word(Mul(a, 31) >> 5); }
};

// The state of one channel's prediction: a short history of the channel itself (A) and, in stereo,
// of the other channel (B), each with signs for adaption and adaptive coefficients.
template <typename Word>
struct PredictorChannel {
    Word last = 0;       // the channel's previous pre-leak value
    Word filtered = 0;   // the channel's previous output
    Word crossLast = 0;  // the other channel's previous output, as this channel last saw it
    Word a[4] = {};
    Word aSign[4] = {};
    Word b[5] = {};
    Word bSign[5] = {};
    Word aCoeff[4] = {360, 317, -109, 98};
    Word bCoeff[5] = {};

    // Shifts the own history by one sample and returns the prediction from it.
    Word PredictA() {
        using M = WrappingMath<Word>;
        a[3] = a[2];
        a[2] = a[1];
        a[1] = M::Sub(last, a[0]);
        a[0] = last;
        aSign[3] = aSign[2];
        aSign[2] = aSign[1];
        aSign[1] = M::Sign(a[1]);
        aSign[0] = M::Sign(a[0]);
        Word p = 0;
        for (int i = 0; i < 4; ++i) p = M::Add(p, M::Mul(a[i], aCoeff[i]));
        return p;
    }

    // Shifts the cross history by the other channel's latest output and returns its prediction.
    Word PredictB(Word other) {
        using M = WrappingMath<Word>;
        const Word b0 = M::Sub(other, M::Leak(crossLast));
        crossLast = other;
        for (int i = 4; i > 1; --i) {
            b[i] = b[i - 1];
            bSign[i] = bSign[i - 1];
        }
        b[1] = M::Sub(b0, b[0]);
        b[0] = b0;
        bSign[1] = M::Sign(b[1]);
        bSign[0] = M::Sign(b[0]);
        Word p = 0;
        for (int i = 0; i < 5; ++i) p = M::Add(p, M::Mul(b[i], bCoeff[i]));
        return p;
    }

    // Moves the coefficients towards a smaller residual of sign `residualSign`.
    void Adapt(Word residualSign, bool cross) {
        using M = WrappingMath<Word>;
        for (int i = 0; i < 4; ++i) aCoeff[i] = M::Add(aCoeff[i], M::Mul(aSign[i], residualSign));
        if (!cross) return;
        for (int i = 0; i < 5; ++i) bCoeff[i] = M::Add(bCoeff[i], M::Mul(bSign[i], residualSign));
    }
};

#if defined(__SSE2__)
// The 32-bit channel on SSE2: histories, their signs and coefficients as four-lane vectors (the
// fifth cross tap in a vector of its own), so adaption needs no multiplication and the dot
// products none of the scalar multiplier. Same results as the generic channel.
template <>
struct PredictorChannel<std::int32_t> {
    std::int32_t last = 0;
    std::int32_t filtered = 0;
    std::int32_t crossLast = 0;
    std::int32_t a0 = 0;  // lane 0 of a, kept for the next difference
    std::int32_t b0 = 0;  // lane 0 of b
    __m128i a = _mm_setzero_si128();
    __m128i b = _mm_setzero_si128();
    __m128i b4 = _mm_setzero_si128();  // the fifth cross tap in lane 0, zeros above
    __m128i aCoeff = _mm_setr_epi32(360, 317, -109, 98);
    __m128i bCoeff = _mm_setzero_si128();
    __m128i b4Coeff = _mm_setzero_si128();

    std::int32_t PredictA() {
        a = Push(a, last, std::int32_t(std::uint32_t(last) - std::uint32_t(a0)));
        a0 = last;
        return Sum(Products(a, aCoeff));
    }

    std::int32_t PredictB(std::int32_t other) {
        const std::int32_t next =
            std::int32_t(std::uint32_t(other) - std::uint32_t(Leak(crossLast)));
        crossLast = other;
        b4 = _mm_srli_si128(b, 12);
        b = Push(b, next, std::int32_t(std::uint32_t(next) - std::uint32_t(b0)));
        b0 = next;
        return Sum(_mm_add_epi32(Products(b, bCoeff), _mm_mul_epu32(b4, b4Coeff)));
    }

    void Adapt(std::int32_t residualSign, bool cross) {
        const __m128i negative = _mm_set1_epi32(residualSign >> 31);
        const __m128i nonzero = _mm_set1_epi32(-std::int32_t(residualSign != 0));
        aCoeff = _mm_add_epi32(aCoeff, Signed(a, negative, nonzero));
        if (!cross) return;
        bCoeff = _mm_add_epi32(bCoeff, Signed(b, negative, nonzero));
        b4Coeff = _mm_add_epi32(b4Coeff, Signed(b4, negative, nonzero));
    }

    // Compressing: the residual of `newLast` (the channel's pre-leak value; `input` its output)
    // from the prediction of both histories, or of its own alone without `cross`, and the
    // adaption it makes. The residual stays in a vector until its sign has moved the
    // coefficients: the next sample waits for that, and not for moves between register files.
    template <bool kCross>
    std::int32_t Compress(std::int32_t newLast, std::int32_t input, std::int32_t other) {
        a = Push(a, last, std::int32_t(std::uint32_t(last) - std::uint32_t(a0)));
        a0 = last;
        __m128i prediction = Lane0Sum(Products(a, aCoeff));
        if constexpr (kCross) {
            const std::int32_t next =
                std::int32_t(std::uint32_t(other) - std::uint32_t(Leak(crossLast)));
            crossLast = other;
            b4 = _mm_srli_si128(b, 12);
            b = Push(b, next, std::int32_t(std::uint32_t(next) - std::uint32_t(b0)));
            b0 = next;
            const __m128i crossSum =
                Lane0Sum(_mm_add_epi32(Products(b, bCoeff), _mm_mul_epu32(b4, b4Coeff)));
            prediction = _mm_add_epi32(prediction, _mm_srai_epi32(crossSum, 1));
        }
        prediction = _mm_srai_epi32(prediction, 10);
        const __m128i residual =
            _mm_shuffle_epi32(_mm_sub_epi32(_mm_cvtsi32_si128(newLast), prediction), 0);
        const __m128i negative = _mm_srai_epi32(residual, 31);
        const __m128i nonzero =
            _mm_xor_si128(_mm_cmpeq_epi32(residual, _mm_setzero_si128()), _mm_set1_epi32(-1));
        aCoeff = _mm_add_epi32(aCoeff, Signed(a, negative, nonzero));
        if constexpr (kCross) {
            bCoeff = _mm_add_epi32(bCoeff, Signed(b, negative, nonzero));
            b4Coeff = _mm_add_epi32(b4Coeff, Signed(b4, negative, nonzero));
        }
        last = newLast;
        filtered = input;
        return _mm_cvtsi128_si32(residual);
    }

  private:
    static std::int32_t Leak(std::int32_t v) { return WrappingMath<std::int32_t>::Leak(v); }
    // The sum of the pairs' lanes 0 and 2 (see Products) in lane 0.
    static __m128i Lane0Sum(__m128i pairs) {
        return _mm_add_epi32(pairs, _mm_shuffle_epi32(pairs, 2));
    }

    // The history moved up a lane, with `first` and `second` in lanes 0 and 1.
    static __m128i Push(__m128i history, std::int32_t first, std::int32_t second) {
        const __m128i fresh =
            _mm_unpacklo_epi32(_mm_cvtsi32_si128(first), _mm_cvtsi32_si128(second));
        return _mm_castpd_si128(
            _mm_move_sd(_mm_castsi128_pd(_mm_slli_si128(history, 4)), _mm_castsi128_pd(fresh)));
    }

    // Lane products modulo 2^32, summed pairwise: lanes 0 and 2 hold x0*c0 + x1*c1 and
    // x2*c2 + x3*c3 in their low halves.
    static __m128i Products(__m128i x, __m128i c) {
        return _mm_add_epi32(_mm_mul_epu32(x, c),
                             _mm_mul_epu32(_mm_srli_epi64(x, 32), _mm_srli_epi64(c, 32)));
    }
    static std::int32_t Sum(__m128i pairs) {
        return _mm_cvtsi128_si32(_mm_add_epi32(pairs, _mm_shuffle_epi32(pairs, 2)));
    }

    // sign(x) * residual sign, lane by lane, from the residual sign's masks.
    static __m128i Signed(__m128i x, __m128i negative, __m128i nonzero) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i sign = _mm_sub_epi32(_mm_cmpgt_epi32(zero, x), _mm_cmpgt_epi32(x, zero));
        return _mm_and_si128(_mm_sub_epi32(_mm_xor_si128(sign, negative), negative), nonzero);
    }
};
#endif

template <typename Word>
class StereoPredictor {
  public:
    using M = WrappingMath<Word>;

    // Reconstructs one sample of each channel from their residuals; the first channel goes first.
    void Decompress(std::int32_t& first, std::int32_t& second) {
        first = std::int32_t(DecompressChannel(channels_[0], channels_[1].filtered, first));
        second = std::int32_t(DecompressChannel(channels_[1], channels_[0].filtered, second));
    }

    // The inverse: turns one sample of each channel into residuals.
    void Compress(std::int32_t& first, std::int32_t& second) {
        first = std::int32_t(CompressChannel(channels_[0], channels_[1].filtered, first));
        second = std::int32_t(CompressChannel(channels_[1], channels_[0].filtered, second));
    }

  private:
    static Word Prediction(PredictorChannel<Word>& c, Word other) {
        const Word a = c.PredictA();
        const Word b = c.PredictB(other);
        return M::Add(a, b >> 1) >> 10;
    }

    static Word DecompressChannel(PredictorChannel<Word>& c, Word other, std::int32_t residual) {
        const Word prediction = Prediction(c, other);
        c.last = M::Add(Word(residual), prediction);
        c.filtered = M::Add(c.last, M::Leak(c.filtered));
        c.Adapt(M::Sign(Word(residual)), true);
        return c.filtered;
    }

    static Word CompressChannel(PredictorChannel<Word>& c, Word other, std::int32_t input) {
        // `input` is the channel's output on the decoding side; undo the leak first.
        const Word last = M::Sub(Word(input), M::Leak(c.filtered));
#if defined(__SSE2__)
        if constexpr (std::is_same_v<Word, std::int32_t>) {
            return c.template Compress<true>(last, input, other);
        }
#endif
        const Word prediction = Prediction(c, other);
        const Word residual = M::Sub(last, prediction);
        c.last = last;
        c.filtered = Word(input);
        c.Adapt(M::Sign(residual), true);
        return residual;
    }

    PredictorChannel<Word> channels_[2];
};

template <typename Word>
class MonoPredictor {
  public:
    using M = WrappingMath<Word>;

    std::int32_t Decompress(std::int32_t residual) {
        const Word prediction = channel_.PredictA() >> 10;
        channel_.last = M::Add(Word(residual), prediction);
        channel_.filtered = M::Add(channel_.last, M::Leak(channel_.filtered));
        channel_.Adapt(M::Sign(Word(residual)), false);
        return std::int32_t(channel_.filtered);
    }

    std::int32_t Compress(std::int32_t input) {
        const Word last = M::Sub(Word(input), M::Leak(channel_.filtered));
#if defined(__SSE2__)
        if constexpr (std::is_same_v<Word, std::int32_t>) {
            return channel_.template Compress<false>(last, input, 0);
        }
#endif
        const Word prediction = channel_.PredictA() >> 10;
        const Word residual = M::Sub(last, prediction);
        channel_.last = last;
        channel_.filtered = Word(input);
        channel_.Adapt(M::Sign(residual), false);
        return std::int32_t(residual);
    }

  private:
    PredictorChannel<Word> channel_;
};

}  // namespace ape
