// The bytes of one frame in stream order. Frame data is a sequence of little-endian 32-bit words
// counted from the first frame, read most significant byte first; a frame may begin inside a word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace ape {

class FrameReader {
  public:
    // `words` starts at a word boundary and holds whole words; reading begins `skip` bytes in.
    FrameReader(std::span<const std::uint8_t> words, std::size_t skip) : words_(words), at_(skip) {}

    // The next byte; 0 once the frame is exhausted, which Overrun() then reports.
    std::uint8_t Next() {
        if (at_ >= words_.size()) {
            overrun_ = true;
            return 0;
        }
        const std::uint8_t b = words_[at_ ^ 3];
        ++at_;
        return b;
    }
    std::uint32_t NextBigEndian32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | Next();
        return v;
    }
    bool Overrun() const { return overrun_; }

  private:
    std::span<const std::uint8_t> words_;
    std::size_t at_;
    bool overrun_ = false;
};

}  // namespace ape
