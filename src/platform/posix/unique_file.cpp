#include "platform/unique_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>
#include <string>

#include "platform/files.h"
#include "platform/process_identity.h"
#include "platform/temp_file_name.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

constexpr unsigned kAttempts = 100;
// The part of the target's name kept in the file's own name, so that a long name stays within
// the file system's limit; cut at a character boundary.
constexpr std::size_t kMostStemBytes = 64;

std::string ShortStem(std::string stem) {
    if (stem.size() <= kMostStemBytes) return stem;
    std::size_t end = kMostStemBytes;
    while (end > 0 && (static_cast<unsigned char>(stem[end]) & 0xC0) == 0x80) --end;
    stem.resize(end);
    return stem;
}

std::error_code LastError() { return std::error_code(errno, std::generic_category()); }

}  // namespace

std::optional<fs::path> CreateFileBeside(const fs::path& target, std::error_code* error) {
    static std::atomic<unsigned> counter{std::random_device{}()};
    const fs::path directory = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    // The name tells its owner, so that what a killed host left beside its outputs goes with the
    // next file made beside the same output.
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) about "." + string.
    std::string prefix = ".";
    prefix += ShortStem(target.stem().native());
    prefix += ".part-";
    const ProcessIdentity owner = CurrentProcessIdentity();
    RemoveStaleFilesNamed(directory, prefix);
    for (unsigned attempt = 0; attempt < kAttempts; ++attempt) {
        const fs::path candidate =
            target.parent_path() /
            (TempFileName(prefix, owner, counter.fetch_add(1)) + target.extension().native());
        // Ordinary permissions: the file becomes the output as it is.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        if (errno != EEXIST) break;
    }
    if (error) *error = LastError();
    return std::nullopt;
}

bool ReplaceFile(const fs::path& from, const fs::path& to, std::error_code* error) {
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    if (error) *error = LastError();
    return false;
}

}  // namespace platform
