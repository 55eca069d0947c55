#include "platform/process_identity.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace platform {

namespace {

// The start of the process in clock ticks after boot: field 22 of /proc/<id>/stat. The command
// name (field 2) is in parentheses and may hold spaces and parentheses itself, so the fields are
// counted from the last closing one.
std::optional<std::uint64_t> StartTicks(const std::string& statPath) {
    std::ifstream stat(statPath);
    std::string line;
    if (!std::getline(stat, line)) return std::nullopt;
    const std::size_t paren = line.rfind(')');
    if (paren == std::string::npos) return std::nullopt;
    std::istringstream fields(line.substr(paren + 1));
    std::string field;
    for (int number = 3; number < 22; ++number) {
        if (!(fields >> field)) return std::nullopt;
    }
    std::uint64_t ticks = 0;
    if (!(fields >> ticks)) return std::nullopt;
    return ticks;
}

}  // namespace

ProcessIdentity CurrentProcessIdentity() {
    // Read each time: a forked child is another process with the same memory.
    ProcessIdentity self;
    self.id = static_cast<std::uint64_t>(::getpid());
    self.startTime = StartTicks("/proc/self/stat").value_or(0);
    return self;
}

bool HasProcessEnded(const ProcessIdentity& process) {
    // Id 0 would ask about our own process group; ids beyond pid_t are nobody's.
    if (process.id == 0 || process.id > static_cast<std::uint64_t>(INT_MAX)) return false;
    const pid_t id = static_cast<pid_t>(process.id);
    // EPERM: running under another user.
    if (::kill(id, 0) != 0 && errno == ESRCH) return true;
    if (process.startTime == 0) return false;
    // Gone between the two looks, or hidden from us: not judged.
    const std::optional<std::uint64_t> start = StartTicks("/proc/" + std::to_string(id) + "/stat");
    return start && *start != 0 && *start != process.startTime;
}

}  // namespace platform
