// The range coder's encoding side, writing the bit stream of one frame as a plain byte sequence.
// Frames are independent of where they land: the file packs the concatenated stream of all frames
// into 32-bit words, most significant byte first (see PackFrameStream).
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "audio/ape/entropy.h"

namespace ape {

class FrameWriter {
  public:
    void Put(std::uint8_t byte) { bytes_.push_back(byte); }
    void PutBigEndian32(std::uint32_t value);
    // Empties the stream, keeping its storage.
    void Clear() { bytes_.clear(); }
    std::span<const std::uint8_t> Bytes() const { return bytes_; }
    // Hands the stream over, leaving the writer empty.
    std::vector<std::uint8_t> Take() { return std::move(bytes_); }

  private:
    std::vector<std::uint8_t> bytes_;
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

class ResidualEncoder {
  public:
    explicit ResidualEncoder(FrameWriter& writer) : writer_(writer) {}
    void Encode(std::int32_t residual, ResidualModel& model);
    // Flushes the coder; the decoder then has every byte it reads.
    void Finish();

  private:
    void Normalize();
    void EncodeShift(std::uint32_t width, std::uint32_t start, int bits);
    void EncodeDivided(std::uint32_t total, std::uint32_t value);

    FrameWriter& writer_;
    std::uint32_t low_ = 0;
    std::uint32_t range_ = 1u << 31;
    std::uint32_t buffer_ = 0;
    std::uint32_t pending_ = 0;  // bytes waiting for a possible carry
};

}  // namespace ape
