// The range coder of format 3990 and the adaptive coding of prediction residuals on it.
#pragma once

#include <cstdint>

#include "audio/ape/frame_reader.h"

namespace ape {

// Running magnitude of a channel's residuals; it scales how each value is split.
struct ResidualModel {
    std::uint32_t k = 10;
    std::uint32_t kSum = (1u << 10) * 16;
    void Update(std::uint32_t folded);
};

class ResidualDecoder {
  public:
    explicit ResidualDecoder(FrameReader& reader);
    std::int32_t Decode(ResidualModel& model);

  private:
    void Normalize();
    std::uint32_t CumulativeFrequency(std::uint32_t total);
    std::uint32_t CumulativeShift(int bits);
    void Consume(std::uint32_t width, std::uint32_t start);
    std::uint32_t Bits(int bits);
    std::uint32_t Overflow();

    FrameReader& reader_;
    std::uint32_t low_ = 0;
    std::uint32_t range_ = 0;
    std::uint32_t buffer_ = 0;
    std::uint32_t step_ = 1;
};

}  // namespace ape
