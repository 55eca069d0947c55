// One run of an external tool as the roads poll it: the runner, the chunk reader with its echo
// rule, the drain after the end, the count of decoding errors and the judgement of the end.
// The process road, the WAV stage and the MP3 encoder stage each poll through one of these.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "logging/tagged_log.h"
#include "muravel/enums.h"
#include "road_seam/safe_value.h"

class CExecute;
namespace platform {
class ChildPipe;
}

namespace conversion {

// CExecute::runState, named.
enum class TRunnerState : std::int32_t {
    kEndedOrKilled = -1,  // waiting failed, or Terminate reaped the child
    kIdle = 0,            // before the start and after a normal end
    kRunning = 1,
};

// The console texts that switch the echo of a tool's output into the log off and on again: the
// echo stops at the end of the banner (any of `bannerEnd`, so that a line split across two
// chunks is not missed) and resumes at the closing statistics.
struct TConsoleMarkers {
    std::vector<std::string_view> bannerEnd;
    std::string_view closingText;
};
// The markers of the converter tool.
TConsoleMarkers ConverterToolMarkers();

// Counts the recognised error texts of one conversion: a decoding error is forgiven eight times
// in a row, the ninth ends the conversion; any other recognised error is reported at once, and
// once only when the tool says it again.
class CErrorTextCounter {
  public:
    explicit CErrorTextCounter(CSafeValue<TORVConverterErrorCode>* lastError = nullptr)
        : m_pLastError(lastError) {}
    // Counts `code`; when it is reported, it goes to *pnCode and the last error. True when it
    // ends the conversion.
    bool Count(TORVConverterErrorCode code, TORVConverterErrorCode* pnCode);
    // What a failure becomes before it is reported: a road's judgement of an input that changed
    // under the tool.
    void JudgeReportsBy(std::function<TORVConverterErrorCode(TORVConverterErrorCode)> judge) {
        m_judge = std::move(judge);
    }
    // A text that is no error breaks a run of decoding errors.
    void Forgive() { m_nDecodeErrorCount = 0; }

  private:
    CSafeValue<TORVConverterErrorCode>* m_pLastError;
    std::function<TORVConverterErrorCode(TORVConverterErrorCode)> m_judge;
    std::int32_t m_nDecodeErrorCount = 0;
    TORVConverterErrorCode m_reported = ORV_CONVERTER_ERROR_SUCCESS;
};

class CToolRun {
  public:
    static constexpr std::size_t kChunkSize = 1024;

    // A runner of `tool` (empty: none was found, the start fails) that logs with `log`.
    CToolRun(const std::filesystem::path& tool, TConsoleMarkers markers, logs::CTaggedLog log);
    ~CToolRun();
    CToolRun(const CToolRun&) = delete;
    CToolRun& operator=(const CToolRun&) = delete;

    // Starts the tool; false when it could not be started (the end judgement says so).
    bool Start(const std::vector<std::wstring>& arguments);
    // Entries of the tool's environment set over the host's; before Start.
    void SetEnvironment(std::vector<std::string> entries);
    // The tool reads its standard input from `pipe`, or writes its standard output into it (see
    // CExecute); before Start.
    void ReadInputFrom(std::shared_ptr<platform::ChildPipe> pipe);
    void WriteOutputTo(std::shared_ptr<platform::ChildPipe> pipe);
    TRunnerState State() const;
    bool Running() const { return State() == TRunnerState::kRunning; }

    // The next chunk of console text (empty when none waits), logged at the detail level while
    // the echo is on; the markers switch the echo.
    std::string_view ReadChunk();
    // After the end: every chunk still waiting, each logged at the detail level and handed to
    // `onChunk` until it returns false. The runner's pipes are closed afterwards.
    void Drain(const std::function<bool(std::string_view)>& onChunk);
    void Terminate();
    // Close's stop of a tool that still runs, said in the log: the tool is asked to finish (its
    // quit key) and given `grace` to do so before it is killed. True when it ended by itself.
    bool Cancel(std::chrono::milliseconds grace = std::chrono::milliseconds(0));

    // The failure that no console text told, judged once per run: the tool could not be started
    // (INTERNAL), ended with a non-zero status (UNKNOWN), or left no output or an empty one at
    // `output` when one is given (UNKNOWN). Success when all is well or when judged before.
    TORVConverterErrorCode JudgeEnd(const std::filesystem::path* output = nullptr);
    bool StartFailed() const { return m_bToolStartFailed; }
    std::uint32_t ExitCode() const;

  private:
    std::unique_ptr<CExecute> m_pExecute;
    TConsoleMarkers m_markers;
    logs::CTaggedLog m_log;
    char m_buffer[kChunkSize + 1] = {};
    bool m_bToolStartFailed = false;
    bool m_bRunJudged = false;
};

// True when `output` exists and holds at least one byte.
bool HoldsOutput(const std::filesystem::path& output);

}  // namespace conversion
