// Frame jobs on several threads: every frame once, reports in order on the calling thread, stops
// and failures that end every worker before returning.
#include "audio/ape/frame_jobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::uint32_t kFrames = 40;
const unsigned kWorkerCounts[] = {1, 2, 4, 8};

// Counts what the jobs did, checking that no two jobs of one worker overlap.
struct JobLog {
    explicit JobLog(std::uint32_t frames) : runs(frames) {
        for (auto& r : runs) r.store(0);
    }
    std::vector<std::atomic<int>> runs;
    std::atomic<int> active{0};
    std::atomic<int> started{0};
    std::atomic<int> overlaps{0};
    std::atomic<bool> busy[ape::kWorkerLimit] = {};

    ape::Error Run(std::uint32_t frame, unsigned worker) {
        if (busy[worker].exchange(true)) ++overlaps;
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
        std::vector<std::uint32_t> reports;
        const std::thread::id caller = std::this_thread::get_id();
        bool elsewhere = false;
        const ape::Error error = ape::RunFrameJobs(
            kFrames, workers, [&](std::uint32_t f, unsigned w) { return log.Run(f, w); },
            [&](std::uint32_t done) {
                elsewhere |= std::this_thread::get_id() != caller;
                reports.push_back(done);
                return false;
            });
        ASSERT_EQ(error, ape::Error::kNone);
        for (std::uint32_t f = 0; f < kFrames; ++f) EXPECT_EQ(log.runs[f].load(), 1) << f;
        ASSERT_EQ(reports.size(), kFrames);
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
    EXPECT_EQ(
        ape::RunFrameJobs(0, 4, [](std::uint32_t, unsigned) { return ape::Error::kBadFrame; }, {}),
        ape::Error::kNone);
}

TEST(FrameJobsTest, AStopFromTheReportEndsEveryWorkerBeforeReturning) {
    for (const unsigned workers : kWorkerCounts) {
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
            EXPECT_GE(log->started.load(), int(stopAt));
            log.reset();
        }
    }
}

// A job that fails, or throws, on one frame.
struct Failure {
    const char* name;
    std::function<ape::Error()> act;
    ape::Error expected;
};

TEST(FrameJobsTest, AFailingJobStopsTheRestAndGivesItsError) {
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
                    return f == 5 ? failure.act() : log->Run(f, w);
                },
                [&](std::uint32_t done) {
                    reports.push_back(done);
                    return false;
                });
            EXPECT_EQ(error, failure.expected);
            EXPECT_LT(reports.size(), kFrames);
            for (std::size_t i = 0; i < reports.size(); ++i) EXPECT_EQ(reports[i], i + 1);
            EXPECT_EQ(log->active.load(), 0);
            log.reset();
        }
    }
}

TEST(FrameJobsTest, WorkerCountsFollowTheRequestTheFramesAndTheLimits) {
    const unsigned automatic =
        std::clamp(std::thread::hardware_concurrency(), 1u, ape::kAutomaticWorkerLimit);
    struct Case {
        unsigned requested;
        std::uint32_t frames;
        unsigned expected;
    };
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
