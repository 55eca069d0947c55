#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <random>
#include <utility>

#include "platform/process_identity.h"
#include "platform/temp_file_name.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

bool Report(const std::error_code& code, std::error_code* error) {
    if (error) *error = code;
    return !code;
}

std::error_code LastErrno() { return {errno, std::generic_category()}; }

}  // namespace

bool DeleteFile(const fs::path& path, std::error_code* error) {
    // fs::remove would also take an empty directory and report success for a missing file.
    if (::unlink(path.c_str()) != 0) return Report(LastErrno(), error);
    return Report({}, error);
}

bool MoveFile(const fs::path& from, const fs::path& to, std::error_code* error) {
    std::error_code code;
    fs::rename(from, to, code);
    if (code != std::errc::cross_device_link) return Report(code, error);
    // Only files are carried across file systems.
    if (fs::is_directory(from, code)) {
        return Report(std::make_error_code(std::errc::cross_device_link), error);
    }
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, code);
    if (code) return Report(code, error);
    if (!fs::remove(from, code) && !code) {
        code = std::make_error_code(std::errc::no_such_file_or_directory);
    }
    return Report(code, error);
}

bool CopyFile(const fs::path& from, const fs::path& to, std::error_code* error) {
    std::error_code code;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, code);
    return Report(code, error);
}

fs::path TempDirectory() {
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? fs::path(dir) : fs::path("/tmp");
}

namespace {

std::size_t RemoveStaleTempFilesOf(const fs::path& directory, std::string_view head,
                                   const ProcessIdentity& self) {
    // Names alone are read; each owner is asked after once a scan, as a running host may hold
    // many files.
    std::map<std::pair<std::uint64_t, std::uint64_t>, bool> ended;
    std::size_t removed = 0;
    DIR* entries = ::opendir(directory.c_str());
    if (!entries) return 0;
    const int fd = ::dirfd(entries);
    while (const dirent* entry = ::readdir(entries)) {
        const std::string_view name = entry->d_name;
        const std::optional<ProcessIdentity> owner = TempFileOwner(name, head);
        if (!owner || (owner->id == self.id && owner->startTime == self.startTime)) continue;
        const auto key = std::make_pair(owner->id, owner->startTime);
        auto judged = ended.find(key);
        if (judged == ended.end()) judged = ended.emplace(key, HasProcessEnded(*owner)).first;
        if (!judged->second) continue;
        // Only files: a link or directory of that name is not one we made.
        struct stat status {};
        if (::fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(status.st_mode))
            continue;
        // Another process may be removing the same file: its absence is no failure.
        if (::unlinkat(fd, entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(entries);
    return removed;
}

}  // namespace

std::size_t RemoveStaleTempFiles(const fs::path& directory, std::string_view prefix) {
    return RemoveStaleTempFilesOf(directory, prefix.substr(0, 3), CurrentProcessIdentity());
}

std::size_t RemoveStaleFilesNamed(const fs::path& directory, std::string_view prefix) {
    return RemoveStaleTempFilesOf(directory, prefix, CurrentProcessIdentity());
}

std::optional<fs::path> CreateUniqueTempFile(const fs::path& directory, std::string_view prefix) {
    // The unique part is four hex digits, starting at a random point and counting up on
    // collision until every name has been tried; the owner keeps other processes' names apart.
    constexpr unsigned kNames = 0x10000;
    static std::atomic<unsigned> next{std::random_device{}()};
    const std::string_view head = prefix.substr(0, 3);
    const ProcessIdentity owner = CurrentProcessIdentity();
    RemoveStaleTempFilesOf(directory, head, owner);
    for (unsigned attempt = 0; attempt < kNames; ++attempt) {
        fs::path candidate = directory / TempFileName(head, owner, next.fetch_add(1) % kNames);
        // Ordinary permissions: callers move these files into place as their outputs.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

TFileKind FileKind(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        switch (errno) {
            case ENOENT:
            case ENOTDIR:
                return TFileKind::kMissing;
            case EACCES:
                return TFileKind::kNoAccess;
            default:
                return TFileKind::kBadName;
        }
    }
    if (S_ISREG(info.st_mode)) return TFileKind::kRegular;
    if (S_ISDIR(info.st_mode)) return TFileKind::kDirectory;
    return TFileKind::kSpecial;
}

bool IsReadable(const fs::path& path) { return ::access(path.c_str(), R_OK) == 0; }

bool IsSameFile(const fs::path& a, const fs::path& b) {
    struct stat first {};
    struct stat second {};
    if (::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    std::error_code ignored;
    const fs::path canonicalA = fs::weakly_canonical(a, ignored);
    if (ignored) return false;
    const fs::path canonicalB = fs::weakly_canonical(b, ignored);
    return !ignored && canonicalA == canonicalB;
}

bool IsWritableDirectory(const fs::path& directory) {
    const fs::path dir = directory.empty() ? fs::path(".") : directory;
    struct stat info {};
    return ::stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           ::access(dir.c_str(), W_OK | X_OK) == 0;
}

}  // namespace platform
