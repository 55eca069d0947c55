// The range coder of format 3990 and the adaptive coding of prediction residuals on it. The
// decoding side is inline: it runs once per sample and the whole loop lives in registers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/ape/entropy_tables.h"
#include "audio/ape/frame_reader.h"

namespace ape {

// Running magnitude of a channel's residuals; it scales how each value is split. (Older formats
// also kept a bit count derived from it; format 3990 splits by the sum alone.)
struct ResidualModel {
    std::uint32_t kSum = (1u << 10) * 16;
    void Update(std::uint32_t folded) { kSum += (folded + 1) / 2 - ((kSum + 16) >> 5); }
};

// Reads residuals from a frame's range-coded stream. The decoder owns its copy of the reader;
// Decode<false> skips the bound checks and may be used while Remaining() is at least
// kMaxValueBytes, Decode<true> is safe anywhere and reads zeros past the end.
class ResidualDecoder {
  public:
    // Every step leaves a range of at least 128 (the step of a normalised range split into at
    // most 2^16 parts), so normalising reads at most 3 bytes; one value normalises at most five
    // times: the overflow symbol, two escaped halves and two parts of the base.
    static constexpr std::size_t kMaxValueBytes = 15;

    // Starts decoding at the reader's position.
    explicit ResidualDecoder(const FrameReader& reader);

    std::size_t Remaining() const { return reader_.Remaining(); }
    bool Overrun() const { return reader_.Overrun(); }

    template <bool kChecked>
    std::int32_t Decode(ResidualModel& model) {
        std::uint32_t pivot = model.kSum >> 5;
        if (pivot == 0) pivot = 1;

        std::uint32_t overflow = Overflow<kChecked>();
        if (overflow == kEscapeSymbol) [[unlikely]] {
            overflow = Bits<kChecked>(16) << 16;
            overflow |= Bits<kChecked>(16);
        }

        std::uint32_t base;
        if (pivot < 0x10000) [[likely]] {
            base = Divided<kChecked>(pivot);
        } else {
            int shift = 0;
            std::uint32_t high = pivot;
            while (high & ~0xFFFFu) {
                high >>= 1;
                ++shift;
            }
            const std::uint32_t top = Divided<kChecked>(high + 1);
            const std::uint32_t bottom = Divided<kChecked>(1u << shift);
            base = (top << shift) + bottom;
        }

        const std::uint32_t folded = base + overflow * pivot;
        model.Update(folded);
        // Odd values are positive, even ones zero or negative.
        return (folded & 1) ? std::int32_t((folded >> 1) + 1) : -std::int32_t(folded >> 1);
    }

  private:
    template <bool kChecked>
    std::uint8_t NextByte() {
        if constexpr (kChecked) {
            return reader_.Next();
        } else {
            return reader_.NextUnchecked();
        }
    }

    // Brings the range above the bottom of the code space; afterwards range_ >> 16 >= 128.
    template <bool kChecked>
    void Normalize() {
        while (range_ <= kCodeBottom) {
            buffer_ = buffer_ << 8 | NextByte<kChecked>();
            low_ = low_ << 8 | ((buffer_ >> 1) & 0xFF);
            range_ <<= 8;
        }
    }

    // A value of `bits` bits, each equally likely.
    template <bool kChecked>
    std::uint32_t Bits(int bits) {
        Normalize<kChecked>();
        const std::uint32_t step = range_ >> bits;
        const std::uint32_t value = low_ / step;
        low_ -= step * value;
        range_ = step;
        return value;
    }

    // A value below `total` (at most 65536), each equally likely; on a damaged stream it may be
    // larger, which the frame CRC then catches.
    template <bool kChecked>
    std::uint32_t Divided(std::uint32_t total) {
        Normalize<kChecked>();
        const std::uint32_t step = range_ / total;
        const std::uint32_t value = low_ / step;
        low_ -= step * value;
        range_ = step;
        return value;
    }

    template <bool kChecked>
    std::uint32_t Overflow() {
        Normalize<kChecked>();
        const std::uint32_t step = range_ >> kModelBits;
        const std::uint32_t cf = low_ / step;
        if (cf >= kDirectSymbolStart) [[unlikely]] {
            low_ -= step * cf;
            range_ = step;
            return cf - kDirectSymbolStart + kDirectSymbolBase;
        }
        std::uint32_t symbol = kOverflowGuess[cf >> kOverflowGuessShift];
        while (kOverflowStarts[symbol + 1] <= cf) ++symbol;
        low_ -= step * kOverflowStarts[symbol];
        range_ = step * (kOverflowStarts[symbol + 1] - kOverflowStarts[symbol]);
        return symbol;
    }

    FrameReader reader_;
    std::uint32_t low_ = 0;
    std::uint32_t range_ = 0;
    std::uint32_t buffer_ = 0;
};

}  // namespace ape
