#include "platform/posix/child_exec.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace platform {

namespace {

[[noreturn]] void ReportAndExit(int reportFd) {
    const int code = errno;
    ssize_t written;
    do {
        written = ::write(reportFd, &code, sizeof code);
    } while (written < 0 && errno == EINTR);
    ::_exit(kExecFailedStatus);
}

// A copy above the standard descriptors, so that setting up 0, 1 and 2 cannot overwrite it.
int AboveStandard(int fd) { return fd > 2 ? fd : ::fcntl(fd, F_DUPFD_CLOEXEC, 3); }

// Marks every descriptor from 3 up close-on-exec, whatever the host opened without the flag
// (its sockets, lock files, other libraries' pipes), so that the tool starts with the standard
// three alone. Marking rather than closing keeps the report pipe working until exec.
// `highestFd` is the last one the slowest fallback visits.
void MarkInheritedCloseOnExec(int highestFd) {
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
    // Linux before 5.11 knows no CLOSE_RANGE_CLOEXEC: the descriptors the system lists as
    // open, read without the allocating opendir.
    const int directory = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        alignas(dirent64) char buffer[4096];
        ssize_t got;
        while ((got = ::getdents64(directory, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < got;) {
                const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
                at += entry->d_reclen;
                int fd = 0;
                const char* digit = entry->d_name;
                for (; *digit >= '0' && *digit <= '9' && fd < INT_MAX / 10; ++digit)
                    fd = fd * 10 + (*digit - '0');
                if (digit != entry->d_name && *digit == '\0' && fd > 2)
                    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
            }
        }
        ::close(directory);
        if (got == 0) return;
    }
    // No /proc: every number the descriptor limit allows; closed ones just fail.
    for (int fd = 3; fd <= highestFd; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

}  // namespace

// dup2 onto itself would keep the close-on-exec flag; AboveStandard rules that case out.
[[noreturn]] void RunChild(const char* program, char* const* argv, char* const* envp,
                           const char* workingDirectory, int input, int output, int error,
                           int reportFd, int highestFd, pid_t parent) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have died before the death signal was armed.
    if (::getppid() != parent) ::_exit(kExecFailedStatus);

    reportFd = AboveStandard(reportFd);
    if (reportFd < 0) ::_exit(kExecFailedStatus);
    input = AboveStandard(input);
    output = AboveStandard(output);
    error = AboveStandard(error);
    if (input < 0 || output < 0 || error < 0 || ::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 ||
        ::dup2(error, 2) < 0)
        ReportAndExit(reportFd);
    MarkInheritedCloseOnExec(highestFd);

    // The host's handlers and ignored signals are not the tool's business.
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
    if (workingDirectory && ::chdir(workingDirectory) != 0) ReportAndExit(reportFd);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(program, argv, envp);
    ReportAndExit(reportFd);
}

}  // namespace platform
