// The lossless audio compressor of the APE road: one compression at a time on a worker thread,
// with its progress readable from the converter's thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "audio/ape/sdk_functions.h"
#include "platform/timed_mutex.h"

class CMonkey {
  public:
    // Progress is counted in thousandths of a percent.
    static constexpr int kComplete = 100000;
    // The result while a compression runs; afterwards 1 for success or the library's error code.
    static constexpr int kRunning = 0;
    static constexpr int kSucceeded = 1;
    // The result when no worker could be started.
    static constexpr int kNotStarted = -2;

    CMonkey();
    // Stops a compression that still runs and waits for its worker.
    ~CMonkey();
    CMonkey(const CMonkey&) = delete;
    CMonkey& operator=(const CMonkey&) = delete;

    // Start a worker that compresses the WAV file `input` (Compress) or re-compresses the
    // Monkey's Audio file `input` (Convert) into `output` at `level`. `output` is the road's
    // staged output, written in place: the road puts it in place or removes it. 0 when the
    // worker was started, -1 otherwise (the result then says kNotStarted).
    int Compress(std::u16string_view input, std::u16string_view output, int level);
    int Convert(std::u16string_view input, std::u16string_view output, int level);

    // 0 to kComplete, or -1 when the worker did not let go of its lock in time.
    int GetProgress();
    int Result() const { return m_nFinished.load(); }

    // Asks a running worker to stop and waits for it; what it wrote stays for the road to drop.
    void Stop();

    // The worker's lock, for tests that need a busy worker.
    platform::CTimedMutex& WorkerLock() { return m_workerLock; }

  private:
    enum class TOperation { Compress, Convert };

    // What the worker is told, in the form the worker reads it.
    struct TParameters {
        static constexpr int kTag = 16;
        int nSize = kTag;
        std::u16string input;
        std::u16string output;
        int level = 0;
    };

    // The library's progress and stop questions, answered from this object.
    class CProgress final : public ApeProgress {
      public:
        explicit CProgress(CMonkey& owner) : m_owner(owner) {}
        void Progress(int thousandthsOfPercent) override;
        int Kill() override;

      private:
        CMonkey& m_owner;
    };

    int Start(TOperation operation, std::u16string_view input, std::u16string_view output,
              int level);
    void Work(TOperation operation);
    void Join();

    static constexpr std::chrono::milliseconds kLockWait{2000};

    TParameters m_parameters;
    std::thread m_worker;
    platform::CTimedMutex m_workerLock;
    std::atomic<bool> m_bWorkerRunning{false};
    std::atomic<int> m_nKill{0};
    int m_nProgress = 0;  // guarded by m_workerLock
    std::atomic<int> m_nFinished{kSucceeded};
};
