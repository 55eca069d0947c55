// Work on independent frames spread over several threads, with progress and stop requests handled
// on the calling thread.
#pragma once

#include <cstdint>
#include <functional>

#include "audio/ape/error.h"

namespace ape {

// Does the work for `frame` with the state belonging to `worker` (0 up to the worker count); each
// worker runs one job at a time.
using FrameJob = std::function<Error(std::uint32_t frame, unsigned worker)>;
// Told that `done` frames are finished: 1, 2, ... in turn, one call per frame. Returns true to
// stop.
using FramesDone = std::function<bool(std::uint32_t done)>;

// Upper bounds on the workers: picked automatically, and asked for.
inline constexpr unsigned kAutomaticWorkerLimit = 8;
inline constexpr unsigned kWorkerLimit = 64;

// The workers to use for `frames` frames when `requested` are asked for (0: one per hardware
// thread, at most kAutomaticWorkerLimit). Never more than the frames, never less than one.
unsigned FrameWorkers(unsigned requested, std::uint32_t frames);

// A frame's way through a pipeline: read into a slot, worked on, then written from that slot.
// Each frame has a slot of its own from its read to the end of its write; a slot then takes a
// later frame. Whatever the input's length, no more than the slots' frames are held at once.
struct FrameStages {
    // On the calling thread, in frame order.
    std::function<Error(std::uint32_t frame, unsigned slot)> read;
    // On a worker, with the state belonging to `worker`.
    std::function<Error(std::uint32_t frame, unsigned slot, unsigned worker)> work;
    // On the calling thread, in frame order.
    std::function<Error(std::uint32_t frame, unsigned slot)> write;
};

// The slots a pipeline on `workers` workers uses: one frame for each worker and one more, read
// ahead or waiting for an earlier frame to be written. Each holds a frame's stream at least, so
// fewer slots is less memory; one spare keeps the workers busy while the oldest frame finishes.
unsigned FrameSlots(unsigned workers);

// Runs the stages for frames 0 .. frames-1 on `workers` threads (on the calling thread alone when
// that is one, with one slot) and calls `done` on the calling thread after each frame's write.
// The first failing stage stops the rest and its error is returned; a stop from `done` returns
// Error::kCancelled. An exception from `work` counts as its failure (Error::kOutOfMemory: only
// allocations throw there); one from `read` or `write` reaches the caller once the workers have
// ended. Every worker has ended when this returns.
Error RunFramePipeline(std::uint32_t frames, unsigned workers, const FrameStages& stages,
                       const FramesDone& done);

// Runs `job` for frames 0 .. frames-1: a pipeline with nothing to read or write.
Error RunFrameJobs(std::uint32_t frames, unsigned workers, const FrameJob& job,
                   const FramesDone& done);

}  // namespace ape
