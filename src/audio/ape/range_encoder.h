// The range coder's encoding side, writing the bit stream of a frame: 32-bit words filled most
// significant byte first, kept little-endian in memory so they can be copied to the file as-is.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/ape/entropy.h"

namespace ape {

class FrameWriter {
  public:
    // Bytes written so far into the whole frame data (frames follow each other without gaps).
    std::uint64_t BytePosition() const { return bytes_; }
    void Put(std::uint8_t byte);
    void PutBigEndian32(std::uint32_t value);
    // Ends the data with zero bytes up to the next word boundary, a whole word if already on one.
    void PadToNextWord() {
        if (bytes_ % 4 == 0) words_.push_back(0);
        bytes_ = words_.size() * 4;
    }
    // The frame data so far, padded to whole words.
    const std::vector<std::uint32_t>& Words() const { return words_; }

  private:
    std::vector<std::uint32_t> words_;
    std::uint64_t bytes_ = 0;
};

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
