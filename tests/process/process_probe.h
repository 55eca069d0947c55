// Test-only looks at processes and descriptors through the OS, a descriptor opened the way many
// hosts open theirs, and waiting for a condition without a timed assertion (the limit only keeps
// a broken build from hanging). The looks at processes have a Windows form (process_probe.cpp);
// the descriptors and the shell script are POSIX alone.
#pragma once

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

namespace process_test {

#ifdef _WIN32
// No such process at all: ended, and no handle to it is left anywhere.
bool IsReaped(int pid);
// Ended, whether or not a handle to it is still held.
bool IsDead(int pid);
// True while a process started by this one still runs.
bool HasChildren();
// The id of a running child of this process whose program is `name` (no ".exe"); 0 when there is
// none.
int ChildNamed(const std::string& name);
// Ends the process at once, as a crash or the task manager would.
bool KillAtOnce(int pid);
#else
// No such process at all: ended and reaped.
inline bool IsReaped(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Dead: reaped, or a zombie waiting for a parent other than us (its state letter is Z).
inline bool IsDead(pid_t pid) {
    if (IsReaped(pid)) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const std::size_t paren = line.rfind(')');
    return paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] == 'Z';
}

// True while this process has any child, running or not yet reaped.
inline bool HasChildren() {
    siginfo_t info{};
    return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

// The pid of this process's child whose program is `name`; 0 when there is none.
inline int ChildNamed(const std::string& name) {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream children(task.path() / "children");
        for (int pid = 0; children >> pid;) {
            std::ifstream commandLine("/proc/" + std::to_string(pid) + "/cmdline");
            std::string program;
            std::getline(commandLine, program, '\0');
            if (std::filesystem::path(program).filename() == name) return pid;
        }
    }
    return 0;
}

// Ends the process at once, as a crash or the OOM killer would.
inline bool KillAtOnce(pid_t pid) { return ::kill(pid, SIGKILL) == 0; }

// The pipes this process holds open, as the system names them ("pipe:[1234]").
inline std::set<std::string> OpenPipes() {
    std::set<std::string> pipes;
    std::error_code code;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", code)) {
        std::error_code ignored;
        const std::string target = std::filesystem::read_symlink(entry.path(), ignored).string();
        if (target.rfind("pipe:", 0) == 0) pipes.insert(target);
    }
    return pipes;
}

// A file the test process holds open without close-on-exec, as a host's sockets and lock files
// often are; closed when it goes.
class InheritableFile {
  public:
    explicit InheritableFile(const char* path) : m_fd(::open(path, O_RDONLY)) {}
    ~InheritableFile() {
        if (m_fd >= 0) ::close(m_fd);
    }
    InheritableFile(const InheritableFile&) = delete;
    InheritableFile& operator=(const InheritableFile&) = delete;

    int Get() const { return m_fd; }
    bool InheritedByChildren() const {
        const int flags = ::fcntl(m_fd, F_GETFD);
        return flags >= 0 && !(flags & FD_CLOEXEC);
    }

  private:
    int m_fd;
};

// A shell script that prints the number of every descriptor it holds when its loop runs, one a
// line, and succeeds when they are the standard three alone. The descriptor through which the
// glob read the directory is closed by then, so it fails the -e test.
inline constexpr char kListOwnDescriptors[] =
    "extra=0; for f in /proc/$$/fd/*; do [ -e \"$f\" ] || continue; n=${f##*/}; echo \"$n\"; "
    "case $n in 0|1|2) ;; *) extra=1 ;; esac; done; exit $extra";

#endif

// Ended and waited for by whoever started it: reaped on POSIX. Windows leaves no zombie to reap,
// and its runner may hold the ended process's handle for as long as the runner lives: ended.
inline bool IsEndedAndWaitedFor(int pid) {
#ifdef _WIN32
    return IsDead(pid);
#else
    return IsReaped(pid);
#endif
}

template <typename Condition>
bool Eventually(Condition condition, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace process_test
