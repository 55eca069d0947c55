// The stand-in tool's runs on POSIX: posix_spawn with the caller's descriptors and environment.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "support/stand_in_tool_run.h"

// POSIX has the program declare this variable itself. Spawn hands it to posix_spawn, which takes
// the child's environment as an argument.
extern char** environ;

namespace stand_in {

namespace {

// The child's id; 0 when it did not start.
pid_t Spawn(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> texts{program.string()};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of `texts`, so `texts` must be complete before this loop:
    // adding to it later could move them.
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns an error number instead of setting errno. The first null means no file
    // actions, so the child keeps the caller's standard descriptors.
    if (::posix_spawn(&pid, texts[0].c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return 0;
    return pid;
}

int WaitFor(pid_t pid) {
    int status = 0;
    // A signal the caller handles can interrupt the wait with EINTR; giving up then would leave
    // the child running and unreaped.
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return 127;
    // A child ended by signal 9 gives 137, one that exits with 3 gives 3.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

}  // namespace

int RunInheritingStreams(const std::filesystem::path& program,
                         const std::vector<std::string>& arguments) {
    const pid_t pid = Spawn(program, arguments);
    return pid ? WaitFor(pid) : 127;
}

int SpawnAndWait(const std::filesystem::path& program, const std::function<void(int)>& started) {
    const pid_t pid = Spawn(program, {});
    if (!pid) return 127;
    started(pid);
    return WaitFor(pid);
}

bool Start(const std::filesystem::path& program) { return Spawn(program, {}) != 0; }

void CloseStandardInput() { ::close(STDIN_FILENO); }

void CloseStandardOutputs() {
    ::close(STDOUT_FILENO);
    ::close(STDERR_FILENO);
}

void UseBinaryStreams() {}

}  // namespace stand_in
