/*
 * Runs frames through read, work and write, with the work spread over threads and the other two
 * stages kept in order on the calling thread. RunFramePipeline reads frames into a ring of slots
 * and queues them on the Board; workers take them from there and mark their slots finished. The
 * calling thread waits for the oldest frame, writes it and reuses its slot. An error, a stop
 * request or an exception leaves through the Crew's destructor, which joins the workers before the
 * Board goes away.
 */
#include "audio/ape/frame_jobs.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace ape {
namespace {

// Turns exceptions into an error code, since one that escaped a worker thread would end the whole
// program.
Error Guarded(const FrameStages& stages, std::uint32_t frame, unsigned slot, unsigned worker) {
    try {
        return stages.work(frame, slot, worker);
    } catch (...) {  // only allocations throw in a frame's work
        return Error::kOutOfMemory;
    }
}

Error Read(const FrameStages& stages, std::uint32_t frame, unsigned slot) {
    // A stage left unset counts as done; calling an empty std::function would throw.
    return stages.read ? stages.read(frame, slot) : Error::kNone;
}

Error Write(const FrameStages& stages, std::uint32_t frame, unsigned slot) {
    return stages.write ? stages.write(frame, slot) : Error::kNone;
}

// The pipeline without threads: each frame passes through all its stages in slot 0 as worker 0
// before the next is read.
Error RunHere(std::uint32_t frames, const FrameStages& stages, const FramesDone& done) {
    for (std::uint32_t frame = 0; frame < frames; ++frame) {
        if (const Error error = Read(stages, frame, 0); error != Error::kNone) return error;
        if (const Error error = Guarded(stages, frame, 0, 0); error != Error::kNone) return error;
        if (const Error error = Write(stages, frame, 0); error != Error::kNone) return error;
        // A stop is honoured even after the last frame, so the result is then kCancelled although
        // everything was written.
        if (done && done(frame + 1)) return Error::kCancelled;
    }
    return Error::kNone;
}

// What the workers and the calling thread share; every field is guarded by `mutex`.
struct Board {
    explicit Board(unsigned slots) : finished(slots, false) {}
    std::mutex mutex;
    std::condition_variable queued;     // a frame waits for a worker, or the work stops
    std::condition_variable finishes;   // a frame's work ended, or failed
    std::deque<std::uint32_t> waiting;  // frames read and not yet taken, in order
    std::vector<bool> finished;         // by slot: its frame's work is done
    Error error = Error::kNone;
    // Set by a failed frame or by the Crew's destructor.
    bool stop = false;
};

void Work(Board& board, unsigned slots, const FrameStages& stages, unsigned worker) {
    for (;;) {
        std::uint32_t frame;
        {
            std::unique_lock lock(board.mutex);
            board.queued.wait(lock, [&] { return board.stop || !board.waiting.empty(); });
            // Tested before the queue, so frames still waiting are abandoned on a stop.
            if (board.stop) return;
            frame = board.waiting.front();
            board.waiting.pop_front();
        }
        // The calling thread uses the same formula. Frames in flight span at most `slots`
        // consecutive numbers, so no two share a slot and its contents need no lock.
        const unsigned slot = frame % slots;
        const Error error = Guarded(stages, frame, slot, worker);
        {
            const std::lock_guard lock(board.mutex);
            if (error == Error::kNone) {
                board.finished[slot] = true;
            } else {
                // The first failure is the one reported; later ones from workers still busy are
                // dropped.
                if (board.error == Error::kNone) board.error = error;
                board.stop = true;
            }
        }
        // Only the calling thread waits for this, so waking one is enough. After a failure all
        // idle workers must wake to see the stop.
        board.finishes.notify_one();
        if (error != Error::kNone) board.queued.notify_all();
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
            // Set under the lock, or a worker that has just tested the condition and is about to
            // sleep could miss the wake-up and never be joined.
            const std::lock_guard lock(board_.mutex);
            board_.stop = true;
        }
        board_.queued.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }

    // Starts up to `count` workers; returns how many the system let start.
    std::size_t Start(unsigned count, unsigned slots, const FrameStages& stages) {
        try {
            threads_.reserve(count);
            for (unsigned worker = 0; worker < count; ++worker) {
                threads_.emplace_back(Work, std::ref(board_), slots, std::cref(stages), worker);
            }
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
        // hardware_concurrency may return 0 when the count is unknown, and the clamp makes that 1.
        // With 16 hardware threads and 5 frames, the limit gives 8 and the frame count then
        // reduces it to 5.
        workers = std::clamp(std::thread::hardware_concurrency(), 1u, kAutomaticWorkerLimit);
    }
    workers = std::min(workers, kWorkerLimit);
    return std::max(1u, unsigned(std::min<std::uint32_t>(workers, frames)));
}

unsigned FrameSlots(unsigned workers) { return workers <= 1 ? 1 : workers + 1; }

Error RunFramePipeline(std::uint32_t frames, unsigned workers, const FrameStages& stages,
                       const FramesDone& done) {
    if (workers <= 1 || frames <= 1) return RunHere(frames, stages, done);
    const unsigned slots = FrameSlots(workers);
    Board board(slots);
    // Declared after the board, so destroyed first: the workers are joined while the board still
    // exists.
    Crew crew(board);
    if (crew.Start(workers, slots, stages) == 0) return RunHere(frames, stages, done);

    // Frames [written, read) are in the slots; frame f is in slot f % slots.
    std::uint32_t read = 0;
    // With 2 workers there are 3 slots: frames 0, 1 and 2 are read at once, and frame 3 must wait
    // until frame 0 is written and slot 0 is free.
    for (std::uint32_t written = 0; written < frames;) {
        while (read < frames && read - written < slots) {
            if (const Error error = Read(stages, read, read % slots); error != Error::kNone)
                return error;
            {
                const std::lock_guard lock(board.mutex);
                if (board.error != Error::kNone) return board.error;
                board.waiting.push_back(read);
            }
            board.queued.notify_one();
            ++read;
        }
        const unsigned slot = written % slots;
        {
            std::unique_lock lock(board.mutex);
            // Waits for the oldest frame alone, even if later ones are finished, which keeps the
            // writes in frame order.
            board.finishes.wait(
                lock, [&] { return board.finished[slot] || board.error != Error::kNone; });
            // A failure anywhere wins over a finished slot, so nothing more is written after it is
            // seen.
            if (board.error != Error::kNone) return board.error;
            // Cleared before the slot is reused, or the flag would vouch for the later frame
            // before its work is done.
            board.finished[slot] = false;
        }
        // Writes and reports run without the lock so the workers carry on meanwhile.
        if (const Error error = Write(stages, written, slot); error != Error::kNone) return error;
        ++written;
        if (done && done(written)) return Error::kCancelled;
    }
    return Error::kNone;
}

Error RunFrameJobs(std::uint32_t frames, unsigned workers, const FrameJob& job,
                   const FramesDone& done) {
    FrameStages stages;
    // Capturing `job` by reference is enough, because the workers have ended by the time the
    // pipeline returns.
    stages.work = [&job](std::uint32_t frame, unsigned, unsigned worker) {
        return job(frame, worker);
    };
    return RunFramePipeline(frames, workers, stages, done);
}

}  // namespace ape
