#include "audio/ape/frame_data_words.h"

#include <algorithm>

#include "audio/ape/byte_order.h"

namespace ape {

std::array<std::uint8_t, 4> WordTail::LastWord() const {
    std::array<std::uint8_t, 4> last{};
    // Stream byte k of the word is its byte 3 - k.
    for (std::size_t k = 0; k < Filled(); ++k) last[3 - k] = bytes[k];
    return last;
}

std::size_t PackWordsInPlace(std::uint8_t* stream, std::size_t size, const WordTail& before,
                             WordTail& after) {
    const std::size_t filled = before.Filled();
    const std::size_t total = filled + size;
    const std::size_t words = total / 4;
    after.position = before.position + size;
    // The new tail is the last bytes of this stream; taken now, as the words overwrite them.
    const std::size_t left = total % 4;
    after.bytes = {};
    std::copy(stream + size - left, stream + size, after.bytes.begin());

    // Word k holds the bytes 4k .. 4k + 3 of the tail's bytes followed by this stream, that is
    // stream bytes 4k - filled ..: the top of the 64 bits made of the stream's words k - 1 and k
    // (word -1 ending in the tail's bytes), shifted down by 4 - filled bytes. Each word is read
    // before its own place is written, and the next not yet touched.
    std::uint32_t previous = 0;
    for (std::size_t k = 0; k < filled; ++k)
        previous |= std::uint32_t(before.bytes[k]) << (8 * (4 - filled + k));
    const unsigned shift = unsigned(8 * (4 - filled));
    for (std::size_t k = 0; k < words; ++k) {
        std::uint8_t* at = stream + 4 * k;
        const std::uint32_t current = Le32(at);
        const std::uint32_t word =
            std::uint32_t((std::uint64_t(current) << 32 | previous) >> shift);
        // Its first stream byte last.
        at[0] = std::uint8_t(word >> 24);
        at[1] = std::uint8_t(word >> 16);
        at[2] = std::uint8_t(word >> 8);
        at[3] = std::uint8_t(word);
        previous = current;
    }
    return 4 * words;
}

Error WordTailChain::Before(std::uint32_t frame, WordTail& tail) {
    std::unique_lock lock(mutex_);
    settled_.wait(lock, [&] { return givenUp_ != Error::kNone || frames_ == frame; });
    if (givenUp_ != Error::kNone) return givenUp_;
    tail = tail_;
    return Error::kNone;
}

void WordTailChain::Settle(std::uint32_t frame, const WordTail& tail) {
    {
        const std::lock_guard lock(mutex_);
        tail_ = tail;
        frames_ = frame + 1;
    }
    settled_.notify_all();
}

void WordTailChain::GiveUp(Error error) {
    {
        const std::lock_guard lock(mutex_);
        if (givenUp_ == Error::kNone) givenUp_ = error;
    }
    settled_.notify_all();
}

WordTail WordTailChain::Last() {
    const std::lock_guard lock(mutex_);
    return tail_;
}

}  // namespace ape
