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
    FrameReader(std::span<const std::uint8_t> words, std::size_t skip)
        : words_(words.data()), size_(words.size() & ~std::size_t(3)), at_(skip) {}

    // The next byte; 0 once the frame is exhausted, which Overrun() then reports.
    std::uint8_t Next() {
        if (at_ >= size_) {
            overrun_ = true;
            return 0;
        }
        return NextUnchecked();
    }
    // The next byte without a bound check, for callers that made sure of it with Remaining().
    std::uint8_t NextUnchecked() { return words_[at_++ ^ 3]; }

    std::uint32_t NextBigEndian32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | Next();
        return v;
    }
    // Bytes left before the end of the frame's words.
    std::size_t Remaining() const { return at_ < size_ ? size_ - at_ : 0; }
    bool Overrun() const { return overrun_; }

  private:
    const std::uint8_t* words_;
    std::size_t size_;
    std::size_t at_;
    bool overrun_ = false;
};

}  // namespace ape
