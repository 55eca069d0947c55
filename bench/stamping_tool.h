// A converter tool that tells when it ran: the bench program itself, reached through a link named
// "ffmpeg" in a tools directory of its own. Asked for its version it becomes the real tool (so
// the version query costs what it costs); any other run notes the wall clock at its start, runs
// the real tool with the same arguments, notes the clock at the real tool's end and exits with
// its status. The notes ("start <ns>", "end <ns>") go to the file $MURAVEL_BENCH_STAMPS.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

inline constexpr char kStampsVariable[] = "MURAVEL_BENCH_STAMPS";
inline constexpr char kRealToolVariable[] = "MURAVEL_BENCH_REAL_FFMPEG";

// Wall-clock nanoseconds: comparable between processes.
inline std::int64_t WallNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

inline void AppendStamp(const char* what, std::int64_t ns) {
    if (const char* file = std::getenv(kStampsVariable))
        std::ofstream(file, std::ios::app) << what << ' ' << ns << '\n';
}

// Starts `argv` (argv[0] a path) with `extra` "NAME=VALUE" entries over this environment and
// output to /dev/null unless `keepOutput`; returns the pid.
inline pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extra = {},
                   bool keepOutput = false) {
    std::vector<std::string> envText(extra);
    for (char** e = environ; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        const std::string name(*e, eq ? eq - *e : std::strlen(*e));
        bool overridden = false;
        for (const std::string& x : extra)
            overridden |= x.compare(0, name.size() + 1, name + "=") == 0;
        if (!overridden) envText.emplace_back(*e);
    }
    std::vector<char*> args, env;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : envText) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!keepOutput) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed) throw std::runtime_error("cannot start " + argv[0]);
    return pid;
}

inline int WaitFor(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// When this program runs as the stamping tool, does that and gives its exit status.
inline std::optional<int> RunAsStampingTool(int argc, char** argv) {
    if (std::filesystem::path(argv[0]).filename() != "ffmpeg") return std::nullopt;
    const std::int64_t started = WallNs();
    const char* real = std::getenv(kRealToolVariable);
    if (!real) return 127;
    if (argc == 2 && std::string(argv[1]) == "-version") {
        argv[0] = const_cast<char*>(real);
        execv(real, argv);
        return 127;
    }
    AppendStamp("start", started);
    std::vector<std::string> args{real};
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    const int status = WaitFor(Spawn(args, {}, true));
    AppendStamp("end", WallNs());
    return status;
}

// A tools directory holding the stamping tool, and the file of its notes.
class CStampingTools {
  public:
    explicit CStampingTools(const std::filesystem::path& self) {
        m_dir = std::filesystem::temp_directory_path() /
                ("muravel-bench-tools-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_dir);
        std::filesystem::remove(m_dir / "ffmpeg");
        std::filesystem::create_symlink(std::filesystem::canonical(self), m_dir / "ffmpeg");
        m_stamps = m_dir / "stamps.txt";
    }
    ~CStampingTools() {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    const std::filesystem::path& Dir() const { return m_dir; }

    // The entries a host process needs to use the stamping tool.
    std::vector<std::string> Environment(const std::string& realTool) const {
        return {"MURAVEL_TOOLS_DIR=" + m_dir.string(),
                std::string(kStampsVariable) + "=" + m_stamps.string(),
                std::string(kRealToolVariable) + "=" + realTool};
    }
    void Clear() const { std::ofstream(m_stamps, std::ios::trunc); }
    // The last note of `what`, 0 when there is none.
    std::int64_t Last(const std::string& what) const {
        std::ifstream in(m_stamps);
        std::string word;
        std::int64_t ns = 0, last = 0;
        while (in >> word >> ns)
            if (word == what) last = ns;
        return last;
    }

  private:
    std::filesystem::path m_dir;
    std::filesystem::path m_stamps;
};

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The real tool along PATH.
inline std::string RealFfmpeg() {
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
        const std::filesystem::path p = std::filesystem::path(dir) / "ffmpeg";
        if (std::filesystem::exists(p)) return p.string();
    }
    throw std::runtime_error("no ffmpeg");
}

}  // namespace bench
