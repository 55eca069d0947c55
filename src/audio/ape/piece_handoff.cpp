/*
 * Counts and the give-up flag share one mutex, and each change notifies after releasing it, so a
 * woken waiter need not queue behind the notifier.
 */
#include "audio/ape/piece_handoff.h"

namespace ape {

bool PieceHandoff::Await(Step step, std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return passed_[step] >= count || givenUp_; });
    // A count reached before the giving up still yields true.
    return passed_[step] >= count;
}

void PieceHandoff::Pass(Step step, std::size_t count) {
    {
        const std::lock_guard lock(mutex_);
        passed_[step] = count;
    }
    changed_.notify_all();
}

void PieceHandoff::GiveUp() {
    {
        const std::lock_guard lock(mutex_);
        givenUp_ = true;
    }
    changed_.notify_all();
}

}  // namespace ape
