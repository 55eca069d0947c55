// Child processes: started from an argument vector (never through a shell), hidden from the
// terminal, with their console output merged into one pipe that the parent reads without ever
// blocking; two of them may be chained, one's standard output into the other's standard input.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace platform {

// A pipe from one child's standard output into another child's standard input, which the host
// never reads or writes: the way to chain two tools. Each end goes to the start of one child
// (ChildProcessOptions::inputFrom, outputTo) and the host keeps no copy of it afterwards, whether
// the start succeeded or not: so the reader sees the end of its input once the writer and
// everything it started are gone, and the writer a broken pipe once the reader is gone. An end
// never handed over is closed with the pipe.
class ChildPipe {
  public:
    // Null when the system gives no pipe, with its reason in `error` when given.
    static std::unique_ptr<ChildPipe> Create(std::error_code* error = nullptr);
    ~ChildPipe();
    ChildPipe(const ChildPipe&) = delete;
    ChildPipe& operator=(const ChildPipe&) = delete;

  private:
    friend class ChildProcess;
    // The system's handles of both ends, as the platform's implementation holds them.
    struct Ends;
    explicit ChildPipe(std::unique_ptr<Ends> ends);

    const std::unique_ptr<Ends> m_ends;
};

struct ChildProcessOptions {
    // True: standard input is a pipe whose write end the parent holds (written only by
    // WriteInput), standard output and standard error share one pipe that the parent reads.
    // False: all three are the null device.
    bool redirectOutput = true;
    // Capacity asked for the output pipe. When the system refuses it, the largest capacity the
    // system allows is taken, else its default.
    std::size_t outputPipeCapacity = std::size_t{4} * 1024 * 1024;
    // Empty: the host's working directory.
    std::filesystem::path workingDirectory;
    // "NAME=VALUE" entries set in the child's environment over the host's.
    std::vector<std::string> environment;
    // Standard input is this pipe's read end instead (WriteInput then has nothing to write to).
    ChildPipe* inputFrom = nullptr;
    // Standard output is this pipe's write end instead; standard error stays as redirectOutput
    // says.
    ChildPipe* outputTo = nullptr;
};

// The environment entries under which a child reads its arguments as UTF-8, whatever the host's
// locale (tools that convert their arguments from the locale's encoding).
std::vector<std::string> Utf8TextEnvironment();

enum class WaitStatus {
    Exited,    // the child has ended and has been reaped; ExitCode() is valid
    TimedOut,  // still running
    Failed,    // the child cannot be waited for (reaped by someone else)
};

// What one read of the output pipe gave.
struct OutputChunk {
    std::size_t bytes = 0;
    // Nothing is waiting and no writer is left (the child and everything it started have closed
    // their ends), or the pipe has been closed here.
    bool ended = false;
};

// What AwaitOutput saw of the output pipe.
struct OutputState {
    bool waiting = false;  // text is waiting
    bool ended = false;    // nothing waits and no writer is left, or there is no pipe
};

// One started child process. The child runs in a process group of its own, so that Kill reaches
// everything it started, and is killed by the system when the thread that started it ends: start
// it from a thread that lives at least as long as the child should.
//
// Wait, Kill and ExitCode may be called from any thread at once. The output pipe's calls
// (ReadOutput, OutputAvailable, AwaitOutput, CloseStreams) belong to one thread at a time, and so
// do WriteInput and CloseStreams.
class ChildProcess {
  public:
    // Starts `program` (a path; no search along PATH) with argv[0] = `program` and then
    // `arguments`, in the host's environment. Returns null when the child could not be created
    // or the program could not be executed, with the system's reason in `error` when given.
    static std::unique_ptr<ChildProcess> Start(const std::filesystem::path& program,
                                               const std::vector<std::string>& arguments,
                                               const ChildProcessOptions& options = {},
                                               std::error_code* error = nullptr);

    // Kills and reaps a child that has not been reaped yet, then releases the pipes.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    int Id() const { return m_pid; }

    // Reads at most `size` bytes of what is waiting in the output pipe; returns at once with 0
    // bytes when nothing waits (or there is no pipe).
    OutputChunk ReadOutput(void* buffer, std::size_t size);
    // Bytes waiting in the output pipe.
    std::size_t OutputAvailable() const;
    // Waits up to `timeout` until text waits in the output pipe, the pipe ends or the child ends,
    // whichever comes first; the child's end is for Wait to tell.
    OutputState AwaitOutput(std::chrono::milliseconds timeout);
    // Writes `text` to the child's standard input without waiting for room, and without the
    // host's receiving SIGPIPE when the child no longer reads it. True when all of it went in.
    bool WriteInput(std::string_view text);
    // The output pipe's capacity in bytes; 0 without pipes.
    std::size_t OutputPipeCapacity() const { return m_outputCapacity; }
    // Closes the parent's ends of both pipes; later reads give nothing.
    void CloseStreams() noexcept;

    // Waits until the child has ended and reaps it; without `timeout`, for as long as it takes.
    WaitStatus Wait(std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    // Sends SIGKILL to the child's whole process group, as long as the child has not been reaped
    // (its id may belong to another process afterwards). True when the signal was sent.
    bool Kill();
    // After Wait gave Exited: the exit status, or 128 + the signal number for a child killed by a
    // signal.
    std::optional<std::uint32_t> ExitCode() const;

  private:
    // The system's handles of the child and its pipes, as the platform's implementation holds
    // them.
    struct Handles;
    ChildProcess(int pid, std::unique_ptr<Handles> handles, std::size_t capacity);
    // Reaps the child if it has ended; true once it is reaped (also when it was reaped before).
    bool TryReap(WaitStatus& status);

    const int m_pid;
    const std::unique_ptr<Handles> m_handles;
    std::size_t m_outputCapacity;

    mutable std::mutex m_lock;  // guards the fields below, and the id's validity for Kill
    bool m_bReaped = false;
    bool m_bLost = false;  // reaped by someone else: no exit code
    std::uint32_t m_exitCode = 0;
};

// True when the system can start `program` with `arguments` in the host's environment: neither
// one argument nor the whole argument and environment space exceeds the system's limits.
bool FitsArgumentLimits(const std::filesystem::path& program,
                        const std::vector<std::string>& arguments);

// The platform's file name of a program: "ffmpeg" here ("ffmpeg.exe" on Windows).
std::string ExecutableFileName(std::string_view baseName);
// A regular file that the current user may execute.
bool IsExecutableFile(const std::filesystem::path& path);
// The first executable `fileName` in the directories of $PATH; empty when there is none.
std::filesystem::path FindOnSearchPath(std::string_view fileName);

}  // namespace platform
