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

// Runs `job` for frames 0 .. frames-1 on `workers` threads (on the calling thread alone when that
// is one) and calls `done` on the calling thread as frames finish. The first failing job stops
// the rest and its error is returned; a stop from `done` returns Error::kCancelled. An exception
// from a job counts as its failure (memory runs out: Error::kUnsupportedFormat, the input being
// too large to encode here). Every worker has ended when this returns.
Error RunFrameJobs(std::uint32_t frames, unsigned workers, const FrameJob& job,
                   const FramesDone& done);

}  // namespace ape
