#include "audio/ape/frame_jobs.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace ape {
namespace {

Error Guarded(const FrameJob& job, std::uint32_t frame, unsigned worker) {
    try {
        return job(frame, worker);
    } catch (...) {  // only allocations throw in a frame's work
        return Error::kOutOfMemory;
    }
}

Error RunHere(std::uint32_t frames, const FrameJob& job, const FramesDone& done) {
    for (std::uint32_t frame = 0; frame < frames; ++frame) {
        if (const Error error = Guarded(job, frame, 0); error != Error::kNone) return error;
        if (done && done(frame + 1)) return Error::kCancelled;
    }
    return Error::kNone;
}

// What the workers and the calling thread share; every field is guarded by `mutex`.
struct Board {
    std::mutex mutex;
    std::condition_variable changed;
    std::uint32_t next = 0;  // the next frame nobody has taken
    std::uint32_t finished = 0;
    Error error = Error::kNone;
    bool stop = false;
};

void Work(Board& board, std::uint32_t frames, const FrameJob& job, unsigned worker) {
    for (;;) {
        std::uint32_t frame;
        {
            const std::lock_guard lock(board.mutex);
            if (board.stop || board.next == frames) return;
            frame = board.next++;
        }
        const Error error = Guarded(job, frame, worker);
        {
            const std::lock_guard lock(board.mutex);
            if (error == Error::kNone) {
                ++board.finished;
            } else {
                if (board.error == Error::kNone) board.error = error;
                board.stop = true;
            }
        }
        board.changed.notify_one();
    }
}

// The worker threads; leaving the scope stops them after their current job and joins them all.
class Crew {
  public:
    explicit Crew(Board& board) : board_(board) {}
    Crew(const Crew&) = delete;
    Crew& operator=(const Crew&) = delete;
    ~Crew() {
        {
            const std::lock_guard lock(board_.mutex);
            board_.stop = true;
        }
        for (std::thread& thread : threads_) thread.join();
    }

    // Starts up to `count` workers; returns how many the system let start.
    std::size_t Start(unsigned count, std::uint32_t frames, const FrameJob& job) {
        try {
            threads_.reserve(count);
            for (unsigned worker = 0; worker < count; ++worker)
                threads_.emplace_back(Work, std::ref(board_), frames, std::cref(job), worker);
        } catch (const std::system_error&) {
        } catch (const std::bad_alloc&) {
        }
        return threads_.size();
    }

  private:
    Board& board_;
    std::vector<std::thread> threads_;
};

}  // namespace

unsigned FrameWorkers(unsigned requested, std::uint32_t frames) {
    unsigned workers = requested;
    if (workers == 0) {
        workers = std::clamp(std::thread::hardware_concurrency(), 1u, kAutomaticWorkerLimit);
    }
    workers = std::min(workers, kWorkerLimit);
    return std::max(1u, unsigned(std::min<std::uint32_t>(workers, frames)));
}

Error RunFrameJobs(std::uint32_t frames, unsigned workers, const FrameJob& job,
                   const FramesDone& done) {
    if (workers <= 1 || frames <= 1) return RunHere(frames, job, done);
    Board board;
    Crew crew(board);
    if (crew.Start(workers, frames, job) == 0) return RunHere(frames, job, done);

    std::uint32_t reported = 0;
    std::unique_lock lock(board.mutex);
    while (reported < frames) {
        board.changed.wait(
            lock, [&] { return board.finished > reported || board.error != Error::kNone; });
        if (board.error != Error::kNone) return board.error;
        const std::uint32_t finished = board.finished;
        lock.unlock();
        // Reports run without the lock so the workers carry on meanwhile.
        while (reported < finished) {
            ++reported;
            if (done && done(reported)) return Error::kCancelled;
        }
        lock.lock();
    }
    return Error::kNone;
}

}  // namespace ape
