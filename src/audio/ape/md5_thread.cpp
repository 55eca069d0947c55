/*
 * Hashes pieces in index order on a worker thread, whatever order they arrive in. Hand puts a
 * piece in slot index % pieces_.size(), Run takes the slot of next_ once it holds exactly that
 * index, and Wait blocks until next_ has passed its index. One mutex guards the slots, next_ and
 * stop_.
 */
#include "audio/ape/md5_thread.h"

#include <new>
#include <system_error>

namespace ape {

Md5Thread::Md5Thread(Md5& md5, unsigned pending) : md5_(md5), pieces_(pending) {
    try {
        thread_ = std::thread(&Md5Thread::Run, this);
    } catch (const std::system_error&) {  // Wait hashes on the caller's thread instead
    }
}

Md5Thread::~Md5Thread() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    handed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void Md5Thread::Hand(std::uint32_t index, std::span<const std::uint8_t> bytes) {
    {
        const std::lock_guard lock(mutex_);
        pieces_[index % pieces_.size()] = {index, true, bytes};
    }
    handed_.notify_all();
}

void Md5Thread::Wait(std::uint32_t index) {
    std::unique_lock lock(mutex_);
    if (!thread_.joinable()) {
        Piece& piece = pieces_[index % pieces_.size()];
        md5_.Update(piece.bytes);
        piece.handed = false;
        next_ = index + 1;
        return;
    }
    hashed_.wait(lock, [&] { return next_ > index; });
}

void Md5Thread::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        handed_.wait(lock, [&] {
            const Piece& piece = pieces_[next_ % pieces_.size()];
            return stop_ || (piece.handed && piece.index == next_);
        });
        if (stop_) return;
        Piece& piece = pieces_[next_ % pieces_.size()];
        const std::span<const std::uint8_t> bytes = piece.bytes;
        piece.handed = false;
        // Hand can fill other slots while this piece is hashed. next_ moves on only afterwards, so
        // Wait can't return while the bytes are still being read.
        lock.unlock();
        md5_.Update(bytes);
        lock.lock();
        ++next_;
        hashed_.notify_all();
    }
}

}  // namespace ape
