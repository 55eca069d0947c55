#include "audio/ape/range_encoder.h"

#include "audio/ape/entropy_tables.h"

namespace ape {
namespace {

constexpr int kShiftBits = 23;  // 32-bit code, top byte out

}  // namespace

void FrameWriter::PutBigEndian32(std::uint32_t value) {
    for (int i = 3; i >= 0; --i) Put(std::uint8_t(value >> (8 * i)));
}

void PackFrameStream(std::span<const std::uint8_t> stream, std::uint64_t streamOffset,
                     std::span<std::uint8_t> frameData) {
    std::uint64_t n = streamOffset;
    for (const std::uint8_t byte : stream) {
        frameData[std::size_t((n & ~std::uint64_t(3)) + (3 - (n & 3)))] = byte;
        ++n;
    }
}

void ResidualEncoder::Normalize() {
    while (range_ <= kCodeBottom) {
        if (low_ < (0xFFu << kShiftBits)) {
            writer_.Put(std::uint8_t(buffer_));
            for (; pending_; --pending_) writer_.Put(0xFF);
            buffer_ = low_ >> kShiftBits;
        } else if (low_ & kCodeTop) {
            writer_.Put(std::uint8_t(buffer_ + 1));
            for (; pending_; --pending_) writer_.Put(0x00);
            buffer_ = low_ >> kShiftBits;
        } else {
            ++pending_;
        }
        low_ = (low_ << 8) & (kCodeTop - 1);
        range_ <<= 8;
    }
}

void ResidualEncoder::EncodeShift(std::uint32_t width, std::uint32_t start, int bits) {
    Normalize();
    const std::uint32_t step = range_ >> bits;
    range_ = step * width;
    low_ += step * start;
}

void ResidualEncoder::EncodeDivided(std::uint32_t total, std::uint32_t value) {
    Normalize();
    const std::uint32_t step = range_ / total;
    range_ = step;
    low_ += step * value;
}

void ResidualEncoder::Encode(std::int32_t residual, ResidualModel& model) {
    const std::uint32_t folded = residual > 0 ? std::uint32_t(residual) * 2 - 1
                                              : std::uint32_t(0) - std::uint32_t(residual) * 2;
    std::uint32_t pivot = model.kSum >> 5;
    if (pivot == 0) pivot = 1;
    model.Update(folded);

    const std::uint32_t overflow = folded / pivot;
    const std::uint32_t base = folded - overflow * pivot;
    if (overflow < kDirectSymbolBase) {
        EncodeShift(kOverflowStarts[overflow + 1] - kOverflowStarts[overflow],
                    kOverflowStarts[overflow], kModelBits);
    } else if (overflow < kEscapeSymbol) {
        EncodeShift(1, kDirectSymbolStart + overflow - kDirectSymbolBase, kModelBits);
    } else {
        EncodeShift(1, kDirectSymbolStart + kEscapeSymbol - kDirectSymbolBase, kModelBits);
        EncodeShift(1, (overflow >> 16) & 0xFFFF, 16);
        EncodeShift(1, overflow & 0xFFFF, 16);
    }

    if (pivot >= 0x10000) {
        int bits = 0;
        while ((pivot >> bits) > 0) ++bits;
        const int split = bits - 16;
        EncodeDivided((pivot >> split) + 1, base >> split);
        EncodeDivided(1u << split, base & ((1u << split) - 1));
    } else {
        EncodeDivided(pivot, base);
    }
}

void ResidualEncoder::Finish() {
    Normalize();
    const std::uint32_t last = (low_ >> kShiftBits) + 1;
    if (last > 0xFF) {
        writer_.Put(std::uint8_t(buffer_ + 1));
        for (; pending_; --pending_) writer_.Put(0x00);
    } else {
        writer_.Put(std::uint8_t(buffer_));
        for (; pending_; --pending_) writer_.Put(0xFF);
    }
    writer_.Put(std::uint8_t(last));
    for (int i = 0; i < 3; ++i) writer_.Put(0);
}

}  // namespace ape
