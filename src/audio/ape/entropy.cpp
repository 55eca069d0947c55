#include "audio/ape/entropy.h"

#include "audio/ape/entropy_tables.h"

namespace ape {

void ResidualModel::Update(std::uint32_t folded) {
    kSum += (folded + 1) / 2 - ((kSum + 16) >> 5);
    const std::uint32_t lower = k ? 1u << (k + 4) : 0;
    if (kSum < lower) {
        --k;
    } else if (kSum >= (1u << (k + 5)) && k < 24) {
        ++k;
    }
}

ResidualDecoder::ResidualDecoder(FrameReader& reader) : reader_(reader) {
    buffer_ = reader_.Next();
    low_ = buffer_ >> (8 - kExtraBits);
    range_ = 1u << kExtraBits;
}

void ResidualDecoder::Normalize() {
    while (range_ <= kCodeBottom) {
        buffer_ = buffer_ << 8 | reader_.Next();
        low_ = low_ << 8 | ((buffer_ >> 1) & 0xFF);
        range_ <<= 8;
    }
}

std::uint32_t ResidualDecoder::CumulativeFrequency(std::uint32_t total) {
    Normalize();
    step_ = range_ / total;
    if (step_ == 0) step_ = 1;  // only on a damaged stream; the frame CRC then fails
    return low_ / step_;
}

std::uint32_t ResidualDecoder::CumulativeShift(int bits) {
    Normalize();
    step_ = range_ >> bits;
    if (step_ == 0) step_ = 1;
    return low_ / step_;
}

void ResidualDecoder::Consume(std::uint32_t width, std::uint32_t start) {
    low_ -= step_ * start;
    range_ = step_ * width;
}

std::uint32_t ResidualDecoder::Bits(int bits) {
    const std::uint32_t value = CumulativeShift(bits);
    Consume(1, value);
    return value;
}

std::uint32_t ResidualDecoder::Overflow() {
    const std::uint32_t cf = CumulativeShift(kModelBits);
    if (cf >= kDirectSymbolStart) {
        Consume(1, cf);
        return cf - kDirectSymbolStart + kDirectSymbolBase;
    }
    std::uint32_t symbol = 0;
    while (kOverflowStarts[symbol + 1] <= cf) ++symbol;
    Consume(kOverflowStarts[symbol + 1] - kOverflowStarts[symbol], kOverflowStarts[symbol]);
    return symbol;
}

std::int32_t ResidualDecoder::Decode(ResidualModel& model) {
    std::uint32_t pivot = model.kSum >> 5;
    if (pivot == 0) pivot = 1;

    std::uint32_t overflow = Overflow();
    if (overflow == kEscapeSymbol) {
        overflow = Bits(16) << 16;
        overflow |= Bits(16);
    }

    std::uint32_t base;
    if (pivot < 0x10000) {
        base = CumulativeFrequency(pivot);
        Consume(1, base);
    } else {
        int shift = 0;
        std::uint32_t high = pivot;
        while (high & ~0xFFFFu) {
            high >>= 1;
            ++shift;
        }
        const std::uint32_t top = CumulativeFrequency(high + 1);
        Consume(1, top);
        const std::uint32_t bottom = CumulativeFrequency(1u << shift);
        Consume(1, bottom);
        base = (top << shift) + bottom;
    }

    const std::uint32_t folded = base + overflow * pivot;
    model.Update(folded);
    // Odd values are positive, even ones zero or negative.
    return (folded & 1) ? std::int32_t((folded >> 1) + 1) : -std::int32_t(folded >> 1);
}

}  // namespace ape
