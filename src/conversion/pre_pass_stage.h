// The audio pre-pass as a stage of the process road: the converter tool decodes the input's audio
// into the road's temporary WAV file on a worker thread of the stage, so that Save returns at
// once, and the road hears of the end on that thread the moment the tool has ended.
#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "logging/tagged_log.h"
#include "muravel/enums.h"

class CExecute;

namespace conversion {

class CPrePassStage {
  public:
    // Called once on the worker when the tool has ended by itself: success, or the failure the
    // stage judged. Not called when Stop ended the tool.
    using TEndHandler = std::function<void(TORVConverterErrorCode result)>;

    // A stage that runs `tool` (empty: none was found, the start fails) and logs with `log`.
    CPrePassStage(std::filesystem::path tool, logs::CTaggedLog log);
    // Stops the stage.
    ~CPrePassStage();
    CPrePassStage(const CPrePassStage&) = delete;
    CPrePassStage& operator=(const CPrePassStage&) = delete;

    // Starts the tool with `arguments`; it writes `wav`. False when no worker could be started
    // (then nothing runs and `onEnd` is never called).
    bool Start(std::vector<std::wstring> arguments, std::filesystem::path wav, TEndHandler onEnd);
    // True once Stop has begun: an end handler that waits for a lock the stopper may hold gives
    // up when it sees this.
    bool Stopping() const { return m_bStopping.load(); }
    // Kills the tool if it runs and waits for the worker, its end handler included.
    void Stop();

  private:
    void Work(const std::vector<std::wstring>& arguments);
    // The failure the ended tool left: it could not start (INTERNAL), printed a recognised error
    // text, ended with a non-zero status (UNKNOWN) or wrote no samples (UNKNOWN).
    TORVConverterErrorCode Judge(bool started);

    std::filesystem::path m_tool;
    logs::CTaggedLog m_log;
    std::filesystem::path m_wav;
    TEndHandler m_onEnd;
    // A synchronous runner: its Run returns when the tool has ended. Made before the worker, so
    // that Stop can kill what it starts.
    std::unique_ptr<CExecute> m_pRun;
    std::atomic<bool> m_bStopping{false};
    std::mutex m_lock;
    std::condition_variable m_ended;
    bool m_bToolEnded = false;  // guarded by m_lock
    std::thread m_worker;
};

}  // namespace conversion
