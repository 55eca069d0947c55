// The range coder's encoding side, writing the bit stream of one frame as a plain byte sequence.
// Frames are independent of where they land: the file packs the concatenated stream of all frames
// into 32-bit words, most significant byte first (see PackFrameStream).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "audio/ape/entropy.h"
#include "audio/ape/entropy_tables.h"

namespace ape {

class FrameWriter {
  public:
    void Put(std::uint8_t byte) {
        *Reserve(1) = byte;
        ++size_;
    }
    void PutBigEndian32(std::uint32_t value);
    // Replaces the four bytes from `at` with `value`, most significant first.
    void PatchBigEndian32(std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes_[at + std::size_t(i)] = std::uint8_t(value >> (24 - 8 * i));
    }
    // Makes room for a stream of `bytes` in all at once. The room is left untouched, so memory
    // the stream does not reach costs nothing; growing by doubling would touch up to twice the
    // stream.
    void Expect(std::size_t bytes) {
        if (bytes > capacity_) Resize(bytes);
    }
    // Empties the stream, keeping its storage.
    void Clear() { size_ = 0; }
    std::span<const std::uint8_t> Bytes() const { return {bytes_.get(), size_}; }
    // The stream's bytes to change in place, with room for `spare` more after them.
    std::uint8_t* Editable(std::size_t spare) {
        Reserve(spare);
        return bytes_.get();
    }
    // Hands the stream over, leaving the writer empty.
    std::vector<std::uint8_t> Take();

  private:
    friend class ResidualEncoder;

    // Room for `count` more bytes after the stream; where they go.
    std::uint8_t* Reserve(std::size_t count) {
        if (capacity_ - size_ < count) Grow(count);
        return bytes_.get() + size_;
    }
    void Grow(std::size_t count);
    void Resize(std::size_t capacity);
    // Takes the bytes up to `end` (within the reserved room) into the stream.
    void Commit(const std::uint8_t* end) { size_ = std::size_t(end - bytes_.get()); }

    std::unique_ptr<std::uint8_t[]> bytes_;  // the stream, then room never written
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
};

// Bytes the frame data takes for a stream of `streamBytes`: whole words with at least one byte of
// padding, a whole zero word when the stream ends on a word boundary.
inline std::uint64_t PaddedFrameDataBytes(std::uint64_t streamBytes) {
    return (streamBytes / 4 + 1) * 4;
}

// Copies `stream`, which starts `streamOffset` bytes into the frame data, into `frameData` (the
// file bytes of the whole frame data): stream byte n lands in the little-endian word n / 4 as its
// byte 3 - n % 4.
void PackFrameStream(std::span<const std::uint8_t> stream, std::uint64_t streamOffset,
                     std::span<std::uint8_t> frameData);

// Exact quotients of 32-bit values by a divisor d below 2^16: with m = floor(2^48 / d) + 1,
// n * m / 2^48 exceeds n / d by less than n / 2^48 < 2^-16 < 1 / d, too little to reach the
// next whole number. The 81-bit product is taken in two 64-bit halves, m's top 17 bits and
// its low 32, so no wider type is needed.
struct Reciprocal {
    explicit Reciprocal(std::uint32_t d) : m((std::uint64_t(1) << 48) / d + 1) {}
    static Reciprocal FromMultiplier(std::uint64_t multiplier) {
        Reciprocal r(1);
        r.m = multiplier;
        return r;
    }
    std::uint32_t Divide(std::uint32_t n) const {
        const std::uint64_t high = std::uint64_t(n) * (m >> 32);
        const std::uint64_t low = std::uint64_t(n) * (m & 0xFFFFFFFFu);
        return std::uint32_t((high + (low >> 32)) >> 16);
    }
    std::uint64_t m;
};

// Reciprocal(d).m for every d below 2^16 (entry 0 unused), made once: the coder needs one for
// nearly every value, and a 64-bit division there costs more than a look-up in a table whose
// neighbouring entries the slowly moving divisors keep in cache.
const std::uint64_t* ReciprocalMultipliers();

// The encoding side of the range coder. Encode runs once per sample: it is inline, keeps the
// coder's state in locals while it works and writes bytes straight into room reserved for the
// most one value can produce.
//
// Bytes go out as soon as they leave the code's top; a carry out of the code, rare, is added to
// the bytes already written. The stream is the coded value's digits either way, the same bytes a
// coder that holds back runs of 0xFF until their carry is known writes. The first byte is a zero
// that only a carry can change; no carry goes past it, so bytes before the coder's stay as they
// are.
class ResidualEncoder {
  public:
    explicit ResidualEncoder(FrameWriter& writer) : writer_(writer) { writer_.Put(0); }
    ResidualEncoder(const ResidualEncoder&) = delete;
    ResidualEncoder& operator=(const ResidualEncoder&) = delete;

    void Encode(std::int32_t residual, ResidualModel& model) {
        State s{low_, range_, writer_.Reserve(kMaxValueBytes)};
        EncodeValue(s, residual, model.kSum, ReciprocalMultipliers());
        Keep(s);
    }

    // Codes `count` values of one channel, or of two taken in turn (first[0], second[0],
    // first[1], ...) when `second` is given. The coder's state and the models stay in registers
    // for the whole run: a byte written through a pointer could otherwise be any of them.
    void Encode(const std::int32_t* first, const std::int32_t* second, std::size_t count,
                ResidualModel& firstModel, ResidualModel& secondModel) {
        constexpr std::size_t kBatch = 256;  // values coded between checks for room
        std::uint32_t firstSum = firstModel.kSum;
        std::uint32_t secondSum = secondModel.kSum;
        const std::uint64_t* multipliers = ReciprocalMultipliers();
        for (std::size_t at = 0; at < count;) {
            const std::size_t end = count - at < kBatch ? count : at + kBatch;
            State s{low_, range_, writer_.Reserve(2 * kBatch * kMaxValueBytes)};
            if (second != nullptr) {
                for (; at < end; ++at) {
                    EncodeValue(s, first[at], firstSum, multipliers);
                    EncodeValue(s, second[at], secondSum, multipliers);
                }
            } else {
                for (; at < end; ++at) EncodeValue(s, first[at], firstSum, multipliers);
            }
            Keep(s);
        }
        firstModel.kSum = firstSum;
        secondModel.kSum = secondSum;
    }

    // Flushes the coder; the decoder then has every byte it reads.
    void Finish();

  private:
    struct State {
        std::uint32_t low;  // bit 31 is a carry not yet added to the bytes written
        std::uint32_t range;
        std::uint8_t* out;
    };

    void Keep(const State& s) {
        low_ = s.low;
        range_ = s.range;
        writer_.Commit(s.out);
    }

    // One value, with the sum of its channel's model (see ResidualModel).
    static void EncodeValue(State& s, std::int32_t residual, std::uint32_t& kSum,
                            const std::uint64_t* multipliers) {
        const std::uint32_t folded = residual > 0 ? std::uint32_t(residual) * 2 - 1
                                                  : std::uint32_t(0) - std::uint32_t(residual) * 2;
        std::uint32_t pivot = kSum >> 5;
        if (pivot == 0) pivot = 1;
        ResidualModel model{kSum};
        model.Update(folded);
        kSum = model.kSum;

        if (pivot < 0x10000) [[likely]] {
            // Both divisions by the pivot as products with its reciprocal, which does not wait for
            // the coder's state.
            const Reciprocal inverse = Reciprocal::FromMultiplier(multipliers[pivot]);
            const std::uint32_t overflow = inverse.Divide(folded);
            EncodeOverflow(s, overflow);
            Normalize(s);
            const std::uint32_t step = inverse.Divide(s.range);
            s.range = step;
            s.low += step * (folded - overflow * pivot);
        } else {
            const std::uint32_t overflow = folded / pivot;
            EncodeOverflow(s, overflow);
            s = EncodeWideBase(s, pivot, folded - overflow * pivot);
        }
    }

    static constexpr int kShiftBits = 23;  // 32-bit code, top byte out

    static void EncodeOverflow(State& s, std::uint32_t overflow) {
        if (overflow < kDirectSymbolBase) [[likely]] {
            Normalize(s);
            const std::uint32_t step = s.range >> kModelBits;
            s.low += step * kOverflowStarts[overflow];
            s.range = step * (kOverflowStarts[overflow + 1] - kOverflowStarts[overflow]);
        } else {
            s = EncodeLargeOverflow(s, overflow);
        }
    }
    // A value normalises at most five times (the overflow symbol, two escaped halves and two pieces
    // of the base), each by at most three bytes, and each time stores a whole word.
    static constexpr std::size_t kMaxValueBytes = 5 * 3 + 4;

    // Adds one to the bytes before `out`.
    static void Carry(std::uint8_t* out) {
        std::uint8_t* p = out - 1;
        while (*p == 0xFF) *p-- = 0;
        ++*p;
    }

    // Shifts whole bytes out until the range is above the bottom of the code space. A range is
    // never 0, so three bytes always suffice; all three candidates are stored and `shifts` of
    // them kept. No branch on `shifts`: about every other call shifts, which no predictor
    // guesses. A carry is added as soon as it appears, shifting or not: it lands on the same
    // byte either way, as `out` has not moved.
    static void Normalize(State& s) {
        const unsigned shifts = unsigned(s.range <= kCodeBottom) +
                                unsigned(s.range <= (kCodeBottom >> 8)) +
                                unsigned(s.range <= (kCodeBottom >> 16));
        if (s.low & kCodeTop) [[unlikely]]
            Carry(s.out);
        const std::uint32_t digits = s.low << 1;  // bits 30..23 first, then the next two bytes
        // A fourth byte, never kept, makes the four stores one.
        s.out[0] = std::uint8_t(digits >> 24);
        s.out[1] = std::uint8_t(digits >> 16);
        s.out[2] = std::uint8_t(digits >> 8);
        s.out[3] = std::uint8_t(digits);
        s.out += shifts;
        s.low = (s.low << (8 * shifts)) & (kCodeTop - 1);
        s.range <<= 8 * shifts;
    }

    static void Shifted(State& s, std::uint32_t start, int bits) {
        Normalize(s);
        const std::uint32_t step = s.range >> bits;
        s.range = step;
        s.low += step * start;
    }

    static void Divided(State& s, std::uint32_t total, std::uint32_t value) {
        Normalize(s);
        const std::uint32_t step = s.range / total;
        s.range = step;
        s.low += step * value;
    }

    // The rare paths, out of line. They take and give the state by value: a state whose address
    // left the inline code would have to be reread after every byte written.
    // Overflows past the modelled symbols: one direct symbol each, or the escape and 32 bits.
    static State EncodeLargeOverflow(State s, std::uint32_t overflow);
    // A pivot of 2^16 or more: the base in two pieces, its top 16 bits first.
    static State EncodeWideBase(State s, std::uint32_t pivot, std::uint32_t base);

    FrameWriter& writer_;
    std::uint32_t low_ = 0;
    std::uint32_t range_ = 1u << 31;
};

}  // namespace ape
