// Turning frames' streams into the frame data's words in place, each frame on its own once the
// frames before it have said where they end. The frame data is the concatenated stream of all
// frames in little-endian 32-bit words, each read most significant byte first: stream byte n
// lands in word n / 4 as its byte 3 - n % 4 (see PackFrameStream).
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "audio/ape/error.h"

namespace ape {

// Where the frames so far leave the frame data: their stream bytes in all, and the last
// `Filled()` of them, which do not fill a word yet and open the next frame's first word.
struct WordTail {
    std::uint64_t position = 0;
    std::array<std::uint8_t, 3> bytes{};
    std::size_t Filled() const { return std::size_t(position % 4); }
    // The frame data's last word: these bytes padded with zeros, or a whole zero word when the
    // streams ended on a word boundary (PaddedFrameDataBytes).
    std::array<std::uint8_t, 4> LastWord() const;
};

// Rewrites the `size` bytes of `stream`, which follow the streams `before` describes, as the
// whole words they complete: the word `before` opened first. Returns the bytes of words now at
// the start of `stream`; `after` describes the streams with this one. `stream` must have room for
// 4 bytes beyond `size`, and `size` must be at least 3.
std::size_t PackWordsInPlace(std::uint8_t* stream, std::size_t size, const WordTail& before,
                             WordTail& after);

// Each frame's WordTail handed on to the next frame, whichever thread has it: frame n waits for
// frame n - 1's. A frame that fails gives up the chain, and every frame waiting then fails the
// same way.
class WordTailChain {
  public:
    // The tail the frames before `frame` leave, once they are all settled; the error the chain
    // was given up with instead.
    Error Before(std::uint32_t frame, WordTail& tail);
    // Frame `frame` (the next in turn) leaves `tail`.
    void Settle(std::uint32_t frame, const WordTail& tail);
    void GiveUp(Error error);
    // The tail after the last frame settled.
    WordTail Last();

  private:
    std::mutex mutex_;
    std::condition_variable settled_;
    std::uint32_t frames_ = 0;  // frames settled
    WordTail tail_;
    Error givenUp_ = Error::kNone;
};

}  // namespace ape
