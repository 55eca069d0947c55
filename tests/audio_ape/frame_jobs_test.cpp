// Frame jobs on several threads: every frame once, reports in order on the calling thread, stops
// and failures that end every worker before returning.
#include "audio/ape/frame_jobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// More frames than the largest worker count below, so some worker must take several frames.
constexpr std::uint32_t kFrames = 40;
const unsigned kWorkerCounts[] = {1, 2, 4, 8};

// Counts what the jobs did, checking that no two jobs of one worker overlap.
struct JobLog {
    // The vector gets its full size here because atomics can be neither copied nor moved, so it
    // could not grow later.
    explicit JobLog(std::uint32_t frames) : runs(frames) {
        for (auto& r : runs) r.store(0);
    }
    std::vector<std::atomic<int>> runs;
    std::atomic<int> active{0};
    std::atomic<int> started{0};
    std::atomic<int> overlaps{0};
    // Indexed by the worker number a job is given, which must therefore stay below kWorkerLimit.
    std::atomic<bool> busy[ape::kWorkerLimit] = {};

    ape::Error Run(std::uint32_t frame, unsigned worker) {
        // The exchange sets the flag and returns its old value in one step. An old value of true
        // means another job with the same worker number has not finished yet.
        if (busy[worker].exchange(true)) ++overlaps;
        // Raised only while a job is inside this body, so a value other than 0 after the run has
        // returned would mean a worker was still going.
        ++active;
        ++started;
        ++runs[frame];
        --active;
        busy[worker] = false;
        return ape::Error::kNone;
    }
};

TEST(FrameJobsTest, EveryFrameRunsOnceAndReportsArriveInOrderOnTheCallingThread) {
    for (const unsigned workers : kWorkerCounts) {
        SCOPED_TRACE(workers);
        JobLog log(kFrames);
        // The reports vector and the flag below are plain, unlocked variables; that is sound only
        // because reports come on the calling thread, which the test also checks.
        std::vector<std::uint32_t> reports;
        const std::thread::id caller = std::this_thread::get_id();
        bool elsewhere = false;
        const ape::Error error = ape::RunFrameJobs(
            kFrames, workers, [&](std::uint32_t f, unsigned w) { return log.Run(f, w); },
            [&](std::uint32_t done) {
                elsewhere |= std::this_thread::get_id() != caller;
                reports.push_back(done);
                // False lets the run go on; true would ask it to stop.
                return false;
            });
        ASSERT_EQ(error, ape::Error::kNone);
        for (std::uint32_t f = 0; f < kFrames; ++f) EXPECT_EQ(log.runs[f].load(), 1) << f;
        ASSERT_EQ(reports.size(), kFrames);
        // A report carries the number of frames done, not a frame index, so the first one is 1 and
        // the last is kFrames.
        for (std::uint32_t i = 0; i < kFrames; ++i) EXPECT_EQ(reports[i], i + 1);
        EXPECT_FALSE(elsewhere);
        EXPECT_EQ(log.overlaps.load(), 0);
    }
}

TEST(FrameJobsTest, WorksWithoutAReportFunction) {
    for (const unsigned workers : kWorkerCounts) {
        JobLog log(kFrames);
        EXPECT_EQ(ape::RunFrameJobs(kFrames, workers,
                                    [&](std::uint32_t f, unsigned w) { return log.Run(f, w); }, {}),
                  ape::Error::kNone);
        EXPECT_EQ(log.started.load(), int(kFrames)) << workers;
    }
    // With no frames the job must not be called at all: this one would return kBadFrame, and the
    // run has to give kNone.
    EXPECT_EQ(
        ape::RunFrameJobs(0, 4, [](std::uint32_t, unsigned) { return ape::Error::kBadFrame; }, {}),
        ape::Error::kNone);
}

TEST(FrameJobsTest, AStopFromTheReportEndsEveryWorkerBeforeReturning) {
    for (const unsigned workers : kWorkerCounts) {
        // Stopping at kFrames covers the last report: every frame is done by then, yet the run
        // still gives kCancelled.
        for (const std::uint32_t stopAt : {1u, 7u, kFrames}) {
            SCOPED_TRACE(std::to_string(workers) + " workers, stop at " + std::to_string(stopAt));
            // Freed as soon as the run returns: a worker still running would touch freed memory,
            // which the sanitizer build reports.
            auto log = std::make_unique<JobLog>(kFrames);
            std::vector<std::uint32_t> reports;
            const ape::Error error = ape::RunFrameJobs(
                kFrames, workers, [&](std::uint32_t f, unsigned w) { return log->Run(f, w); },
                [&](std::uint32_t done) {
                    reports.push_back(done);
                    return done == stopAt;
                });
            EXPECT_EQ(error, ape::Error::kCancelled);
            EXPECT_EQ(reports.size(), stopAt);
            EXPECT_EQ(log->active.load(), 0);
            // Workers may run ahead of the reports, so more jobs than stopAt can have started, but
            // a frame cannot be reported before its job ran.
            EXPECT_GE(log->started.load(), int(stopAt));
            log.reset();
        }
    }
}

// A job that fails, or throws, on one frame.
struct Failure {
    const char* name;
    // Called in place of the logged job on the failing frame; it either returns an error or
    // throws.
    std::function<ape::Error()> act;
    ape::Error expected;
};

TEST(FrameJobsTest, AFailingJobStopsTheRestAndGivesItsError) {
    // An exception must not escape the run: both kinds thrown here come back as kOutOfMemory,
    // whatever their type.
    const Failure failures[] = {
        {"error", [] { return ape::Error::kBadFrame; }, ape::Error::kBadFrame},
        {"bad_alloc", []() -> ape::Error { throw std::bad_alloc(); }, ape::Error::kOutOfMemory},
        {"other exception", []() -> ape::Error { throw std::runtime_error("broken"); },
         ape::Error::kOutOfMemory},
    };
    for (const Failure& failure : failures) {
        for (const unsigned workers : kWorkerCounts) {
            SCOPED_TRACE(std::string(failure.name) + ", " + std::to_string(workers) + " workers");
            auto log = std::make_unique<JobLog>(kFrames);
            std::vector<std::uint32_t> reports;
            const ape::Error error = ape::RunFrameJobs(
                kFrames, workers,
                [&](std::uint32_t f, unsigned w) {
                    // Frame 5 bypasses the log, so a throw cannot leave the log's active count
                    // raised.
                    return f == 5 ? failure.act() : log->Run(f, w);
                },
                [&](std::uint32_t done) {
                    reports.push_back(done);
                    return false;
                });
            EXPECT_EQ(error, failure.expected);
            // Frame 5 never completes, so the count cannot reach 40. How many reports arrive
            // before the stop depends on timing, but those that do must run 1, 2, 3 without a gap.
            EXPECT_LT(reports.size(), kFrames);
            for (std::size_t i = 0; i < reports.size(); ++i) EXPECT_EQ(reports[i], i + 1);
            EXPECT_EQ(log->active.load(), 0);
            log.reset();
        }
    }
}

// What a pipeline did, checked as it goes: reads and writes on the calling thread in frame order,
// never more frames between read and write than the slots, never two of them in one slot.
struct PipelineLog {
    // Members are initialised in the order they are declared, so slots has to stay declared above
    // slotFrame, whose size is taken from it.
    PipelineLog(std::uint32_t frames, unsigned workers)
        : slots(ape::FrameSlots(workers)), slotFrame(slots, -1), worked(frames) {
        for (auto& w : worked) w.store(0);
    }
    const unsigned slots;
    // Taken when the log is built, so the log must be built on the same thread that then runs the
    // pipeline.
    const std::thread::id caller = std::this_thread::get_id();
    // Plain counters, changed only by Read and Write, which are expected on the calling thread
    // alone; worked is atomic because the work stage runs on the workers.
    std::uint32_t read = 0, written = 0;
    std::uint32_t mostInFlight = 0;
    // Signed and 64 bits wide, so -1 cannot be mistaken for any 32-bit frame number.
    std::vector<std::int64_t> slotFrame;  // the frame each slot holds, -1 for none
    std::vector<std::atomic<int>> worked;
    std::vector<std::string> faults;

    ape::Error Read(std::uint32_t frame, unsigned slot) {
        if (std::this_thread::get_id() != caller) faults.push_back("read elsewhere");
        if (frame != read) faults.push_back("read out of order");
        // The range test comes first and short-circuits, so a slot number out of range is noted as
        // a fault without indexing past the vector.
        if (slot >= slots || slotFrame[slot] != -1) faults.push_back("slot taken");
        if (slot < slots) slotFrame[slot] = frame;
        ++read;
        // Measured after the read is counted, so the frame just read is included: four read and
        // one written make three in flight.
        mostInFlight = std::max(mostInFlight, read - written);
        return ape::Error::kNone;
    }
    ape::Error Write(std::uint32_t frame, unsigned slot) {
        if (std::this_thread::get_id() != caller) faults.push_back("written elsewhere");
        if (frame != written) faults.push_back("written out of order");
        // Exactly one is wanted: 0 means the frame was written before its work, and 2 that it was
        // worked on twice.
        if (worked[frame].load() != 1) faults.push_back("written before its work");
        if (slot >= slots || slotFrame[slot] != std::int64_t(frame))
            faults.push_back("written from another slot");
        // Frees the slot for a later frame; without this the next Read into it would note a "slot
        // taken" fault.
        if (slot < slots) slotFrame[slot] = -1;
        ++written;
        return ape::Error::kNone;
    }
    // The stages hold a pointer to this log, so it must stay alive and in place until the run
    // using them has returned.
    ape::FrameStages Stages() {
        ape::FrameStages stages;
        stages.read = [this](std::uint32_t f, unsigned s) { return Read(f, s); };
        stages.work = [this](std::uint32_t f, unsigned, unsigned) {
            ++worked[f];
            return ape::Error::kNone;
        };
        stages.write = [this](std::uint32_t f, unsigned s) { return Write(f, s); };
        return stages;
    }
};

TEST(FramePipelineTest, FramesInFlightNeverExceedTheSlotsWhateverTheInputsLength) {
    for (const unsigned workers : kWorkerCounts) {
        // One and three frames are fewer than the larger worker counts, while 400 frames show that
        // the number in flight does not grow with the input.
        for (const std::uint32_t frames : {1u, 3u, 40u, 400u}) {
            SCOPED_TRACE(std::to_string(workers) + " workers, " + std::to_string(frames));
            PipelineLog log(frames, workers);
            std::uint32_t reports = 0;
            const ape::Error error =
                ape::RunFramePipeline(frames, workers, log.Stages(), [&](std::uint32_t done) {
                    // A frame is reported once it is written.
                    EXPECT_EQ(done, log.written);
                    ++reports;
                    return false;
                });
            ASSERT_EQ(error, ape::Error::kNone);
            EXPECT_EQ(log.faults, std::vector<std::string>{});
            EXPECT_EQ(log.written, frames);
            EXPECT_EQ(reports, frames);
            EXPECT_LE(log.mostInFlight, log.slots);
            // One worker needs a single slot; eight workers may have at most ten.
            EXPECT_LE(log.slots, workers == 1 ? 1u : workers + 2);
            for (std::uint32_t f = 0; f < frames; ++f) EXPECT_EQ(log.worked[f].load(), 1) << f;
        }
    }
}

TEST(FramePipelineTest, AFailingReadOrWriteStopsTheRestAndGivesItsError) {
    for (const bool inRead : {true, false}) {
        for (const unsigned workers : kWorkerCounts) {
            SCOPED_TRACE(std::string(inRead ? "read" : "write") + ", " + std::to_string(workers));
            auto log = std::make_unique<PipelineLog>(kFrames, workers);
            ape::FrameStages stages = log->Stages();
            // Stands in for one stage only, the read or the write; the other keeps going to the
            // log. Frame 6 fails before the log is told, so the log's counters stop at frames 0 to
            // 5.
            const auto failing = [&](std::uint32_t f, unsigned s) {
                if (f == 6) return inRead ? ape::Error::kTruncated : ape::Error::kWriteFailed;
                return inRead ? log->Read(f, s) : log->Write(f, s);
            };
            (inRead ? stages.read : stages.write) = failing;
            std::uint32_t reports = 0;
            const ape::Error error =
                ape::RunFramePipeline(kFrames, workers, stages, [&](std::uint32_t) {
                    ++reports;
                    return false;
                });
            EXPECT_EQ(error, inRead ? ape::Error::kTruncated : ape::Error::kWriteFailed);
            // Frames are read ahead of the writes, as far as the slots go.
            if (inRead) {
                // Frame 6 was never read, so only frames 0 to 5 can have been written and
                // reported.
                EXPECT_LE(reports, 6u);
                // Reading frame 6 needs a free slot, so of the seven frames 0 to 6 all but the
                // slots' number must have been written already. With one slot that makes exactly
                // six reports.
                EXPECT_GE(reports + log->slots, 7u);
            } else {
                // Writes go in order and each is reported before the next, so the failure at frame
                // 6 leaves exactly six reports.
                EXPECT_EQ(reports, 6u);
            }
            // Freed at once: a worker still running would touch freed memory (sanitizer build).
            log.reset();
        }
    }
}

TEST(FrameJobsTest, WorkerCountsFollowTheRequestTheFramesAndTheLimits) {
    // hardware_concurrency may return 0 when the count is unknown; the lower bound turns that into
    // one worker.
    const unsigned automatic =
        std::clamp(std::thread::hardware_concurrency(), 1u, ape::kAutomaticWorkerLimit);
    struct Case {
        unsigned requested;
        std::uint32_t frames;
        unsigned expected;
    };
    // A request of 0 means automatic. The frame count caps the result, so 3 workers for 2 frames
    // become 2, but it never falls below 1, even with no frames.
    const Case cases[] = {
        {0, 1000, automatic},
        {0, 1, 1},
        {0, 0, 1},
        {1, 1000, 1},
        {3, 2, 2},
        {3, 1000, 3},
        {1000, 1000, ape::kWorkerLimit},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ape::FrameWorkers(c.requested, c.frames), c.expected)
            << c.requested << " asked, " << c.frames << " frames";
    }
}

}  // namespace
