#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <utility>

#include "platform/posix/child_exec.h"
#include "platform/posix/unique_fd.h"

namespace platform {
namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

std::error_code ErrnoCode(int code) { return {code, std::generic_category()}; }

// Both ends close-on-exec, so that no other child started meanwhile keeps a copy.
bool MakePipe(UniqueFd& readEnd, UniqueFd& writeEnd) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    readEnd.Reset(fds[0]);
    writeEnd.Reset(fds[1]);
    return true;
}

std::size_t SystemPipeMaxSize() {
    std::ifstream file("/proc/sys/fs/pipe-max-size");
    std::size_t size = 0;
    return file >> size ? size : 0;
}

// Asks for `wanted` bytes; a refusal (an unprivileged user above the system's limit) falls back
// to that limit, and when that fails too the pipe keeps its default.
std::size_t SetPipeCapacity(int fd, std::size_t wanted) {
    const int asked = static_cast<int>(std::min<std::size_t>(wanted, INT_MAX));
    if (asked > 0 && ::fcntl(fd, F_SETPIPE_SZ, asked) < 0) {
        const std::size_t limit = SystemPipeMaxSize();
        if (limit > 0 && limit < wanted) ::fcntl(fd, F_SETPIPE_SZ, static_cast<int>(limit));
    }
    const int size = ::fcntl(fd, F_GETPIPE_SZ);
    return size > 0 ? static_cast<std::size_t>(size) : 0;
}

void ReapBlocking(pid_t pid) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

UniqueFd OpenProcessFd(pid_t pid) {
#ifdef SYS_pidfd_open
    // A pidfd is close-on-exec from the start.
    return UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#else
    (void)pid;
    return UniqueFd();
#endif
}

// The highest descriptor number this process may hold, for a child without close_range or /proc.
int HighestPossibleFd() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur > static_cast<rlim_t>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(limit.rlim_cur) - 1;
}

// The program's argument vector for execve, pointing into `arguments`.
std::vector<char*> ArgumentVector(const fs::path& program,
                                  const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// The host's environment, with the entries in `own` in place of the host's of the same names.
std::vector<char*> EnvironmentVector(const std::vector<std::string>& own) {
    const auto overridden = [&](const char* entry) {
        const std::string_view name(entry, std::strcspn(entry, "="));
        for (const std::string& set : own)
            if (set.size() > name.size() && set.compare(0, name.size(), name) == 0 &&
                set[name.size()] == '=')
                return true;
        return false;
    };
    std::vector<char*> envp;
    for (char** entry = environ; entry && *entry; ++entry)
        if (!overridden(*entry)) envp.push_back(*entry);
    for (const std::string& set : own) envp.push_back(const_cast<char*>(set.c_str()));
    envp.push_back(nullptr);
    return envp;
}

// Waits for the child `pid` to exec or fail to: 0 once it runs the program, else the error it
// reported (the child is then reaped).
int AwaitExec(pid_t pid, const UniqueFd& reportRead) {
    int childError = 0;
    ssize_t got;
    do {
        got = ::read(reportRead.Get(), &childError, sizeof childError);
    } while (got < 0 && errno == EINTR);
    if (got == 0) return 0;
    if (got != static_cast<ssize_t>(sizeof childError)) {
        childError = got < 0 ? errno : EIO;
        ::kill(pid, SIGKILL);
    }
    ReapBlocking(pid);
    return childError;
}

}  // namespace

struct ChildPipe::Ends {
    UniqueFd read;
    UniqueFd write;
};

ChildPipe::ChildPipe(std::unique_ptr<Ends> ends) : m_ends(std::move(ends)) {}

ChildPipe::~ChildPipe() = default;

std::unique_ptr<ChildPipe> ChildPipe::Create(std::error_code* error) {
    auto ends = std::make_unique<Ends>();
    if (!MakePipe(ends->read, ends->write)) {
        if (error) *error = ErrnoCode(errno);
        return nullptr;
    }
    return std::unique_ptr<ChildPipe>(new ChildPipe(std::move(ends)));
}

struct ChildProcess::Handles {
    UniqueFd processFd;  // pidfd for timed waits, none where the system has none
    UniqueFd outputRead;
    UniqueFd inputWrite;
};

std::unique_ptr<ChildProcess> ChildProcess::Start(const fs::path& program,
                                                  const std::vector<std::string>& arguments,
                                                  const ChildProcessOptions& options,
                                                  std::error_code* error) {
    auto fail = [error](int code) -> std::unique_ptr<ChildProcess> {
        if (error) *error = ErrnoCode(code);
        return nullptr;
    };
    // The ends of a chain are this start's from here on, whatever becomes of it.
    UniqueFd chainInput, chainOutput;
    if (options.inputFrom) chainInput = std::move(options.inputFrom->m_ends->read);
    if (options.outputTo) chainOutput = std::move(options.outputTo->m_ends->write);
    if ((options.inputFrom && !chainInput.Valid()) || (options.outputTo && !chainOutput.Valid()))
        return fail(EBADF);  // that end went to another child before
    auto holdsNul = [](const std::string& text) { return text.find('\0') != std::string::npos; };
    if (program.empty() || holdsNul(program.native()) ||
        std::any_of(arguments.begin(), arguments.end(), holdsNul))
        return fail(EINVAL);

    // Everything the child uses is prepared here: after fork it must not allocate.
    std::vector<char*> argv = ArgumentVector(program, arguments);
    const char* workingDirectory =
        options.workingDirectory.empty() ? nullptr : options.workingDirectory.c_str();
    std::vector<char*> envp = EnvironmentVector(options.environment);

    UniqueFd childInput, childOutput, parentOutput, parentInput, reportRead, reportWrite;
    std::size_t capacity = 0;
    if (options.redirectOutput) {
        if ((!chainInput.Valid() && !MakePipe(childInput, parentInput)) ||
            !MakePipe(parentOutput, childOutput))
            return fail(errno);
        capacity = SetPipeCapacity(parentOutput.Get(), options.outputPipeCapacity);
        // The child's ends stay blocking; the parent's reads and writes must never wait.
        for (const UniqueFd* end : {&parentOutput, &parentInput}) {
            if (!end->Valid()) continue;
            const int flags = ::fcntl(end->Get(), F_GETFL);
            if (flags < 0 || ::fcntl(end->Get(), F_SETFL, flags | O_NONBLOCK) < 0)
                return fail(errno);
        }
    } else {
        childInput.Reset(::open("/dev/null", O_RDWR | O_CLOEXEC));
        if (childInput.Get() < 0) return fail(errno);
    }
    // Without redirection childInput is the null device, for all three.
    const int childErrorFd = options.redirectOutput ? childOutput.Get() : childInput.Get();
    const int childInputFd = chainInput.Valid() ? chainInput.Get() : childInput.Get();
    const int childOutputFd = chainOutput.Valid() ? chainOutput.Get() : childErrorFd;
    const int highestFd = HighestPossibleFd();
    // Closed on a successful exec: reading end-of-file from it means the program runs.
    if (!MakePipe(reportRead, reportWrite)) return fail(errno);

    // Signals stay blocked across fork so that no handler of the host runs in the child before
    // the child has reset them.
    sigset_t all, previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        RunChild(program.c_str(), argv.data(), envp.data(), workingDirectory, childInputFd,
                 childOutputFd, childErrorFd, reportWrite.Get(), highestFd, parent);
    }
    const int forkError = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (pid < 0) return fail(forkError);

    // Without the parent's copies of the child's ends the output pipe reports its end once the
    // child and everything it started are gone.
    childInput.Reset();
    childOutput.Reset();
    chainInput.Reset();
    chainOutput.Reset();
    reportWrite.Reset();
    if (const int childError = AwaitExec(pid, reportRead); childError != 0) return fail(childError);
    auto handles = std::make_unique<Handles>(
        Handles{OpenProcessFd(pid), std::move(parentOutput), std::move(parentInput)});
    return std::unique_ptr<ChildProcess>(new ChildProcess(pid, std::move(handles), capacity));
}

ChildProcess::ChildProcess(int pid, std::unique_ptr<Handles> handles, std::size_t capacity)
    : m_pid(pid), m_handles(std::move(handles)), m_outputCapacity(capacity) {}

ChildProcess::~ChildProcess() {
    if (!ExitCode() && Kill()) Wait();
    // A child that has ended but was never waited for is reaped here, too.
    WaitStatus ignored;
    TryReap(ignored);
    CloseStreams();
}

OutputChunk ChildProcess::ReadOutput(void* buffer, std::size_t size) {
    OutputChunk chunk;
    if (!m_handles->outputRead.Valid()) {
        chunk.ended = true;
        return chunk;
    }
    const std::size_t waiting = OutputAvailable();
    if (waiting == 0) {
        // Nothing to read: the pipe has ended when no writer is left.
        pollfd query{m_handles->outputRead.Get(), POLLIN, 0};
        chunk.ended =
            ::poll(&query, 1, 0) == 1 && (query.revents & POLLHUP) && !(query.revents & POLLIN);
        return chunk;
    }
    if (!buffer || size == 0) return chunk;
    ssize_t got;
    do {
        got = ::read(m_handles->outputRead.Get(), buffer, std::min(size, waiting));
    } while (got < 0 && errno == EINTR);
    if (got > 0) chunk.bytes = static_cast<std::size_t>(got);
    return chunk;
}

OutputState ChildProcess::AwaitOutput(milliseconds timeout) {
    OutputState state;
    if (!m_handles->outputRead.Valid()) {
        state.ended = true;
        return state;
    }
    pollfd queries[2] = {{m_handles->outputRead.Get(), POLLIN, 0},
                         {m_handles->processFd.Get(), POLLIN, 0}};
    const nfds_t count = m_handles->processFd.Valid() ? 2 : 1;
    // Without a pidfd the child's end shows only to a look at it: short slices.
    if (count == 1) timeout = std::min(timeout, milliseconds(10));
    const int ready =
        ::poll(queries, count,
               static_cast<int>(std::clamp<milliseconds::rep>(timeout.count(), 0, INT_MAX)));
    if (ready > 0) {
        state.waiting = (queries[0].revents & POLLIN) != 0;
        state.ended = !state.waiting && (queries[0].revents & (POLLHUP | POLLERR)) != 0;
    }
    return state;
}

bool ChildProcess::WriteInput(std::string_view text) {
    if (!m_handles->inputWrite.Valid()) return false;
    // A child that closed its input would answer the write with SIGPIPE, whose default ends the
    // host: blocked in this thread for the write, and taken back if it came.
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    ::sigpending(&pending);
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written =
            ::write(m_handles->inputWrite.Get(), text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;
        done += static_cast<std::size_t>(written);
    }
    if (!alreadyPending) {
        ::sigpending(&pending);
        if (sigismember(&pending, SIGPIPE) == 1) {
            const timespec now{0, 0};
            while (::sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
            }
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return done == text.size();
}

std::size_t ChildProcess::OutputAvailable() const {
    int waiting = 0;
    if (!m_handles->outputRead.Valid() ||
        ::ioctl(m_handles->outputRead.Get(), FIONREAD, &waiting) != 0 || waiting < 0)
        return 0;
    return static_cast<std::size_t>(waiting);
}

void ChildProcess::CloseStreams() noexcept {
    m_handles->outputRead.Reset();
    m_handles->inputWrite.Reset();
}

bool ChildProcess::TryReap(WaitStatus& status) {
    std::lock_guard lock(m_lock);
    if (!m_bReaped) {
        int raw = 0;
        pid_t reaped;
        do {
            reaped = ::waitpid(m_pid, &raw, WNOHANG);
        } while (reaped < 0 && errno == EINTR);
        if (reaped == 0) return false;
        m_bReaped = true;
        if (reaped < 0) {
            m_bLost = true;  // someone else in the host reaped it
        } else if (WIFEXITED(raw)) {
            m_exitCode = static_cast<std::uint32_t>(WEXITSTATUS(raw));
        } else if (WIFSIGNALED(raw)) {
            m_exitCode = 128u + static_cast<std::uint32_t>(WTERMSIG(raw));
        }
    }
    status = m_bLost ? WaitStatus::Failed : WaitStatus::Exited;
    return true;
}

WaitStatus ChildProcess::Wait(std::optional<milliseconds> timeout) {
    const steady_clock::time_point deadline =
        timeout ? steady_clock::now() + *timeout : steady_clock::time_point::max();
    for (;;) {
        WaitStatus status;
        if (TryReap(status)) return status;
        // Wait for the end without reaping: the id stays this child's until TryReap takes it
        // under the lock, so Kill never signals a reused id.
        if (!timeout) {
            siginfo_t info{};
            if (::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOWAIT) != 0 &&
                errno != EINTR) {
                // Reaped meanwhile, by another waiter here (TryReap tells) or outside.
                if (TryReap(status)) return status;
                return WaitStatus::Failed;
            }
            continue;
        }
        const steady_clock::duration left = deadline - steady_clock::now();
        if (left <= steady_clock::duration::zero()) return WaitStatus::TimedOut;
        const auto slice = ceil<milliseconds>(left);
        if (m_handles->processFd.Valid()) {
            pollfd query{m_handles->processFd.Get(), POLLIN, 0};
            ::poll(&query, 1,
                   static_cast<int>(std::min<milliseconds::rep>(slice.count(), INT_MAX)));
        } else {
            std::this_thread::sleep_for(std::min<milliseconds>(slice, milliseconds(10)));
        }
    }
}

bool ChildProcess::Kill() {
    std::lock_guard lock(m_lock);
    if (m_bReaped) return false;
    // The child made its group before exec, and Start returns only after exec.
    return ::kill(-m_pid, SIGKILL) == 0 || ::kill(m_pid, SIGKILL) == 0;
}

std::optional<std::uint32_t> ChildProcess::ExitCode() const {
    std::lock_guard lock(m_lock);
    if (!m_bReaped || m_bLost) return std::nullopt;
    return m_exitCode;
}

bool FitsArgumentLimits(const fs::path& program, const std::vector<std::string>& arguments) {
    // Linux refuses any single argument or environment string longer than 32 pages.
    constexpr std::size_t kMaxOneString = std::size_t{32} * 4096;
    long systemLimit = ::sysconf(_SC_ARG_MAX);
    if (systemLimit <= 0) systemLimit = 128L * 1024;
    std::size_t total = 0;
    auto add = [&](std::size_t length) {
        if (length + 1 > kMaxOneString) return false;
        total += length + 1 + sizeof(char*);
        return true;
    };
    if (!add(program.native().size())) return false;
    for (const std::string& argument : arguments)
        if (!add(argument.size())) return false;
    for (char** entry = environ; entry && *entry; ++entry)
        if (!add(std::strlen(*entry))) return false;
    // Room for the loader's own entries (auxiliary vector, the program name again).
    constexpr std::size_t kReserve = 4096;
    return total + kReserve <= static_cast<std::size_t>(systemLimit);
}

std::string ExecutableFileName(std::string_view baseName) { return std::string(baseName); }

bool IsExecutableFile(const fs::path& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

fs::path FindOnSearchPath(std::string_view fileName) {
    if (fileName.empty()) return {};
    const char* variable = std::getenv("PATH");
    // The same default the C library's exec*p functions use.
    const std::string_view directories = variable ? variable : "/bin:/usr/bin";
    std::size_t start = 0;
    while (start <= directories.size()) {
        std::size_t end = directories.find(':', start);
        if (end == std::string_view::npos) end = directories.size();
        const std::string_view directory = directories.substr(start, end - start);
        // An empty entry would mean the working directory: never searched for tools.
        if (!directory.empty()) {
            fs::path candidate = fs::path(directory) / fs::path(fileName);
            if (IsExecutableFile(candidate)) return candidate;
        }
        start = end + 1;
    }
    return {};
}

std::vector<std::string> Utf8TextEnvironment() { return {"LC_ALL=C.UTF-8"}; }

}  // namespace platform
