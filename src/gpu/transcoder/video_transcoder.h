// The transcoder object handed out by CreateCUDATranscoder. Each Start runs one transcoding on a
// worker thread of its own; the host's thread only sets it up, polls it and stops it.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include "gpu/cuda_transcoder.h"
#include "gpu/transcoder/transcode_run.h"

namespace cuda_transcoder {

class CVideoTranscoder final : public IVideoTranscoder {
  public:
    CVideoTranscoder();
    ~CVideoTranscoder();  // stops a run still going and waits for its worker
    CVideoTranscoder(const CVideoTranscoder&) = delete;
    CVideoTranscoder& operator=(const CVideoTranscoder&) = delete;

    void SetOutputFile(const wchar_t* path) override;
    void SetInputFile(const wchar_t* path) override;
    void SetSettings(TCUDASettings* settings) override;
    void GetSettings(TCUDASettings* settings) override;
    // A TStartResult: 0 once the worker runs; non-zero while a run is going, without both file
    // names, or without a usable encoder. A finished run's outcome stays until the next start.
    int Start() override;
    // Ends a run still going and waits for its worker (a few milliseconds: the worker looks at
    // the request between pictures); the run's output is deleted. A finished run stays as it is.
    void Stop() override;
    void GetProgressFraction(double* fraction) override;
    // A TTranscodeResult: -1 until a run has finished.
    int GetResult() override;
    bool IsFinished() override;

  private:
    void Work(const TTranscodeJob& job);

    std::optional<std::string> m_input;  // UTF-8; empty when unset or not representable
    std::optional<std::string> m_output;
    TCUDASettings m_settings;
    std::thread m_worker;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    std::atomic<int> m_result{static_cast<int>(TTranscodeResult::kNotFinished)};
    std::atomic<double> m_progress{0.0};
};

}  // namespace cuda_transcoder
