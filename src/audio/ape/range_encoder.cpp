/*
 * Does the work around the header's inline range coder: growing and handing over the byte buffer,
 * building the reciprocal table, coding rare large values, flushing, and packing finished streams
 * into file words. The rare coding paths reserve no room themselves; their caller has reserved
 * enough for a whole value. Finish must come after the last Encode and before the stream is taken.
 */
#include "audio/ape/range_encoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace ape {

void FrameWriter::PutBigEndian32(std::uint32_t value) {
    for (int i = 3; i >= 0; --i) Put(std::uint8_t(value >> (8 * i)));
}

std::vector<std::uint8_t> FrameWriter::Take() {
    std::vector<std::uint8_t> out(bytes_.get(), bytes_.get() + size_);
    bytes_.reset();
    capacity_ = 0;
    size_ = 0;
    return out;
}

void FrameWriter::Grow(std::size_t count) {
    // Doubling keeps repeated appends cheap, size_ + count covers a single request larger than
    // that, and the first byte put into a writer without storage allocates 4096.
    Resize(std::max({capacity_ * 2, size_ + count, std::size_t(4096)}));
}

void FrameWriter::Resize(std::size_t capacity) {
    std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[capacity]);  // left uninitialised
    if (size_ > 0) std::memcpy(bytes.get(), bytes_.get(), size_);
    bytes_ = std::move(bytes);
    capacity_ = capacity;
}

const std::uint64_t* ReciprocalMultipliers() {
    // Built once, on the first call, even when several threads make that call together.
    static const std::unique_ptr<std::uint64_t[]> table = [] {
        std::unique_ptr<std::uint64_t[]> t(new std::uint64_t[1u << 16]);
        t[0] = 0;
        for (std::uint32_t d = 1; d < (1u << 16); ++d) t[d] = Reciprocal(d).m;
        return t;
    }();
    return table.get();
}

void PackFrameStream(std::span<const std::uint8_t> stream, std::uint64_t streamOffset,
                     std::span<std::uint8_t> frameData) {
    const auto place = [&](std::size_t from, std::uint64_t n) {
        // Stream byte 5 goes to 4 + (3 - 1) = 6, the third byte of the second word.
        frameData[std::size_t((n & ~std::uint64_t(3)) + (3 - (n & 3)))] = stream[from];
    };
    std::size_t i = 0;
    // Byte by byte up to a word boundary, then whole words reversed, then the rest.
    for (; i < stream.size() && ((streamOffset + i) & 3) != 0; ++i) place(i, streamOffset + i);
    std::uint8_t* word = frameData.data() + std::size_t(streamOffset + i);
    for (; i + 4 <= stream.size(); i += 4, word += 4) {
        word[0] = stream[i + 3];
        word[1] = stream[i + 2];
        word[2] = stream[i + 1];
        word[3] = stream[i];
    }
    for (; i < stream.size(); ++i) place(i, streamOffset + i);
}

ResidualEncoder::State ResidualEncoder::EncodeLargeOverflow(State s, std::uint32_t overflow) {
    if (overflow < kEscapeSymbol) {
        Shifted(s, kDirectSymbolStart + overflow - kDirectSymbolBase, kModelBits);
    } else {
        Shifted(s, kDirectSymbolStart + kEscapeSymbol - kDirectSymbolBase, kModelBits);
        Shifted(s, (overflow >> 16) & 0xFFFF, 16);
        Shifted(s, overflow & 0xFFFF, 16);
    }
    return s;
}

ResidualEncoder::State ResidualEncoder::EncodeWideBase(State s, std::uint32_t pivot,
                                                       std::uint32_t base) {
    // A pivot of 0x12345 has 17 bits, so split is 1. The base is below the pivot, so base >> 1 can
    // reach 0x91A2 itself, and the total has to be one more.
    const int split = int(std::bit_width(pivot)) - 16;
    Divided(s, (pivot >> split) + 1, base >> split);
    Divided(s, 1u << split, base & ((1u << split) - 1));
    return s;
}

void ResidualEncoder::Finish() {
    State s{low_, range_, writer_.Reserve(kMaxValueBytes)};
    Normalize(s);
    // The top byte rounded up, so that any continuation of the stream decodes the same; then three
    // zero bytes the decoder may read ahead.
    const std::uint32_t last = (s.low >> kShiftBits) + 1;
    // With a top byte of 0xFF, last is 0x100: the carry goes into the bytes before and the byte
    // stored here is 0.
    if (last > 0xFF) Carry(s.out);
    *s.out++ = std::uint8_t(last);
    for (int i = 0; i < 3; ++i) *s.out++ = 0;
    low_ = s.low;
    range_ = s.range;
    writer_.Commit(s.out);
}

}  // namespace ape
