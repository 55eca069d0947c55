// CExecute: runs one external console program (the converter tool, the MP3 encoder) as a hidden
// child process and lets its owner pull the program's console text out of a pipe in chunks,
// without ever blocking. A runner serves exactly one child: create, Run once, poll, destroy.
//
//     auto pExecute = std::make_unique<CExecute>(FindTool("ffmpeg"), true, false);
//     pExecute->Run({L"-i", inputName, ...});
//     ... on each poll: pExecute->ReadOutput(buffer, 1024), pExecute->runState ...
//
// The child's standard input is a pipe written only by Stop; standard output and error share one
// pipe. In asynchronous mode the waiter thread empties that pipe as the child writes, into a
// store of the newest text that ReadOutput serves, so that a host that stops polling never
// stalls the child. Stopping early is a kill (Terminate), or a request to quit first (Stop).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "logging/tagged_log.h"
#include "process/recent_output.h"

namespace logger {
class CLoggerImpl;
}
namespace platform {
class ChildPipe;
class ChildProcess;
}  // namespace platform

class CExecute {
  public:
    // `executablePath` is the program itself, unquoted (quotes appear only in the log). Without
    // `redirectOutput` the child's standard handles are the null device; with `waitForExit`
    // Execute returns only after the child has ended.
    CExecute(std::filesystem::path executablePath, bool redirectOutput, bool waitForExit);
    // Terminate, CloseStreams, then the waiter thread is joined.
    virtual ~CExecute();
    CExecute(const CExecute&) = delete;
    CExecute& operator=(const CExecute&) = delete;

    // Starts the executable with `arguments`, each element one argument passed to the program as
    // it is (never through a shell): the argument vector stands in for an argument string.
    bool Run(const std::vector<std::wstring>& arguments);
    // "NAME=VALUE" entries the child gets in its environment over the host's; before Run.
    void SetEnvironment(std::vector<std::string> entries) { m_environment = std::move(entries); }
    // Chains the child to another one, before Run: its standard input is read from `pipe`
    // (Stop then cannot ask it to quit and kills it), or its standard output (not its console
    // text) is written into `pipe`. The start takes the end, whether it succeeds or not.
    void ReadInputFrom(std::shared_ptr<platform::ChildPipe> pipe) { m_inputFrom = std::move(pipe); }
    void WriteOutputTo(std::shared_ptr<platform::ChildPipe> pipe) { m_outputTo = std::move(pipe); }
    // Starts commandLine[0] with the other elements as its arguments: a command line as a vector.
    // True when the child runs; false when it could not be started (logged) or the runner was
    // started before.
    bool Execute(const std::vector<std::wstring>& commandLine);
    // Blocks until the child ends, then records exitCode and sets runState to 0 (-1 when the
    // child cannot be waited for). In synchronous mode it runs inline and keeps the output pipe
    // from filling up, dropping the oldest text, since nobody reads it meanwhile.
    void WaitForExit();
    // Kills the child and everything it started, unless it has ended and been reaped already;
    // then waits up to 2,000 ms for the waiter and sets runState to -1 when it finished in that
    // time, else to 0.
    void Terminate();
    // Asks the child to finish by writing its quit key "q" to its standard input, waits up to
    // `grace` for it to end, then kills it as Terminate does. True when the child ended by
    // itself (also before the call); false when it was killed or never started. A zero grace
    // kills at once.
    bool Stop(std::chrono::milliseconds grace);
    // Reads at most `size` bytes of waiting console text into `buffer` and returns the count,
    // putting a zero byte at index count; returns 0 at once, leaving the buffer
    // untouched, when nothing waits. Callers pass a zeroed buffer of size + 1 bytes. The text
    // comes in the child's order; in asynchronous mode, a reader that pauses for longer than
    // kReaderPatience while more than kKeptOutput bytes wait loses the oldest of them.
    std::size_t ReadOutput(char* buffer, std::size_t size);
    // Closes the runner's ends of the pipes; the text still waiting is discarded.
    void CloseStreams();
    // Bytes of console text discarded unread because the reader fell behind.
    std::uint64_t DroppedOutputBytes() const;

    // The newest console text kept for a reader that falls behind.
    static constexpr std::size_t kKeptOutput = std::size_t{256} * 1024;
    // How long the waiter holds back, with kKeptOutput bytes unread, for a reader that is
    // reading, before it discards the oldest text instead.
    static constexpr std::chrono::milliseconds kReaderPatience{2000};

    // The command line as one text for the log: the program in double quotes, each argument as
    // it is when it holds only plain characters, else in double quotes with \ before ", \, $ and `.
    static std::wstring CommandLineText(const std::vector<std::wstring>& commandLine);

    // 1 while the child runs; 0 before the start and after a normal end; -1 when waiting failed
    // or after Terminate (see there). Written only by atomic exchange.
    std::atomic<std::int32_t> runState{0};
    // The child's exit status (128 + the signal number when killed: a kill cannot choose an exit
    // code here); 0 until the child has ended.
    std::atomic<std::uint32_t> exitCode{0};
    // Stored only: the readers of the console text decide by it whether a chunk is logged.
    bool echoOutput = true;

  private:
    // Starts the child; the async mode's waiter thread calls it so that the child's death signal
    // (armed against the thread that started it) fires only when the host really goes away.
    bool StartChild(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                    std::error_code& error);
    bool Launch(const std::filesystem::path& program, const std::vector<std::wstring>& arguments,
                const std::wstring& commandLineText);
    void LogStartFailure(const std::error_code& error);
    // The waiter's part in asynchronous mode: moves the child's text from the pipe into
    // m_recentOutput until the child or the pipe ends, or CloseStreams asks for the pipe; then
    // hands the pipe to ReadOutput.
    void PumpOutput(platform::ChildProcess& process);
    void KeepOutput(std::string_view chunk);
    // Kills as Terminate describes; true when the signal was sent.
    bool Kill();
    void ReportWaiterDone();
    platform::ChildProcess* Process() const;

    std::unique_ptr<logger::CLoggerImpl> m_pLogger;
    const std::filesystem::path executablePath;
    const bool redirectOutput;
    const bool waitForExit;
    std::vector<std::string> m_environment;
    std::shared_ptr<platform::ChildPipe> m_inputFrom;
    std::shared_ptr<platform::ChildPipe> m_outputTo;
    logs::CTaggedLog m_log;  // through m_pLogger, tag "Execute"

    std::thread waiterThread;   // asynchronous mode only; joined by the destructor
    mutable std::mutex m_lock;  // guards the fields below
    std::condition_variable m_waiterEnded;
    std::condition_variable m_outputTaken;  // a reader took text from m_recentOutput
    // The child's ids and pipes; set once by the start, kept until destruction.
    std::unique_ptr<platform::ChildProcess> processInfo;
    bool m_bStarted = false;
    bool m_bWaiterDone = false;
    // The output pipe belongs to PumpOutput while this is set, else to ReadOutput.
    bool m_bPumping = false;
    bool m_bStreamsClosed = false;  // CloseStreams was called; the pump closes the pipe itself
    CRecentOutput m_recentOutput{kKeptOutput};
    std::chrono::steady_clock::time_point m_lastRead;  // the reader's last call; epoch: none
};
