// The registry file: readers take a shared flock on "<file>.lock", writers an exclusive one for
// the whole read-change-write, and the new text reaches the file by rename, so a reader sees
// either the old or the new file and never a half-written one.
#include "platform/registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "platform/posix/unique_fd.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

RegistryStatus StatusForErrno(int error) {
    return (error == EACCES || error == EPERM || error == EROFS) ? RegistryStatus::AccessDenied
                                                                 : RegistryStatus::IoError;
}

// Records why a system call failed and what that means to the caller.
RegistryStatus Fail(std::string& errorText, const std::string& what, const fs::path& path,
                    int error) {
    errorText = what + " " + path.string() + ": " + std::system_category().message(error);
    return StatusForErrno(error);
}

fs::path LockPath(const fs::path& file) { return fs::path(file.string() + ".lock"); }

bool Lock(int fd, int operation) {
    while (::flock(fd, operation) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

// Reads and parses the file; a missing file is an empty registry.
RegistryStatus Load(const fs::path& file, RegistryTree& tree, std::string& errorText) {
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) {
        if (errno != ENOENT) return Fail(errorText, "cannot open", file, errno);
        tree = RegistryTree();
        return RegistryStatus::Ok;
    }
    std::string text;
    char buffer[16384];
    while (true) {
        const ssize_t count = ::read(fd.Get(), buffer, sizeof buffer);
        if (count == 0) break;
        if (count < 0) {
            if (errno == EINTR) continue;
            return Fail(errorText, "cannot read", file, errno);
        }
        text.append(buffer, static_cast<std::size_t>(count));
    }
    std::string reason;
    std::optional<RegistryTree> parsed = RegistryTree::Parse(text, &reason);
    if (!parsed) {
        errorText = file.string() + ": " + reason;
        return RegistryStatus::Malformed;
    }
    tree = std::move(*parsed);
    return RegistryStatus::Ok;
}

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t count = ::write(fd, text.data(), text.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

// Writes the text next to the file, flushes it to disk and renames it over the file.
RegistryStatus Store(const fs::path& file, std::string_view text, std::string& errorText) {
    const fs::path temp(file.string() + ".new");
    ::unlink(temp.c_str());  // a leftover of a writer that died; we hold the lock
    UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.Get() < 0) return Fail(errorText, "cannot create", temp, errno);
    struct stat existing {};
    if (::stat(file.c_str(), &existing) == 0) ::fchmod(fd.Get(), existing.st_mode & 07777);
    if (!WriteAll(fd.Get(), text) || ::fsync(fd.Get()) != 0 || ::close(fd.Release()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return Fail(errorText, "cannot write", temp, error);
    }
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return Fail(errorText, "cannot replace", file, error);
    }
    // Make the rename itself durable; failing here loses nothing that is already visible.
    const fs::path directory = file.has_parent_path() ? file.parent_path() : fs::path(".");
    UniqueFd dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0) ::fsync(dir.Get());
    return RegistryStatus::Ok;
}

fs::path HomeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    std::string buffer(16384, '\0');
    passwd entry{};
    passwd* result = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result &&
        result->pw_dir) {
        return result->pw_dir;
    }
    return {};
}

}  // namespace

Registry::Registry(fs::path file) : m_file(std::move(file)) {}

Registry Registry::Default() {
    if (const char* file = std::getenv("MURAVEL_REGISTRY"); file && *file) return Registry(file);
    // XDG says a relative XDG_CONFIG_HOME is to be ignored.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/') {
        return Registry(fs::path(config) / "muravel" / "registry");
    }
    return Registry(HomeDirectory() / ".config" / "muravel" / "registry");
}

RegistryStatus Registry::Read(RegistryTree& tree) const {
    // Without a lock file no writer has been here yet, and where the lock file cannot be opened
    // (a registry we may only read) the atomic replacement still keeps the reading consistent.
    UniqueFd lock(::open(LockPath(m_file).c_str(), O_RDONLY | O_CLOEXEC));
    if (lock.Get() >= 0 && !Lock(lock.Get(), LOCK_SH)) {
        return Fail(m_lastErrorText, "cannot lock", LockPath(m_file), errno);
    }
    return Load(m_file, tree, m_lastErrorText);
}

RegistryStatus Registry::Update(const std::function<RegistryStatus(RegistryTree&)>& change) {
    if (m_file.has_parent_path()) {
        std::error_code code;
        fs::create_directories(m_file.parent_path(), code);
        if (code) return Fail(m_lastErrorText, "cannot create", m_file.parent_path(), code.value());
    }
    const fs::path lockPath = LockPath(m_file);
    UniqueFd lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
    if (lock.Get() < 0) return Fail(m_lastErrorText, "cannot open", lockPath, errno);
    if (!Lock(lock.Get(), LOCK_EX)) return Fail(m_lastErrorText, "cannot lock", lockPath, errno);

    RegistryTree tree;
    if (const RegistryStatus status = Load(m_file, tree, m_lastErrorText);
        status != RegistryStatus::Ok) {
        return status;
    }
    if (const RegistryStatus status = change(tree); status != RegistryStatus::Ok) return status;
    return Store(m_file, tree.Serialize(), m_lastErrorText);
}

}  // namespace platform
