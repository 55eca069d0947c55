// The file queries and operations the standard library does the same way on every platform.
#include "platform/files.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

// Callers may pass null when they do not need the reason. On success the code is stored too, which
// clears an old error.
bool Report(const std::error_code& code, std::error_code* error) {
    if (error) *error = code;
    return !code;
}

// Windows takes both separators; POSIX names may hold a backslash.
bool IsSeparator(char c) { return c == kPathSeparator || (kPathSeparator == '\\' && c == '/'); }

}  // namespace

bool IsDirectory(const fs::path& path) {
    std::error_code ignored;
    return fs::is_directory(path, ignored);
}

bool IsRegularFile(const fs::path& path) {
    std::error_code ignored;
    const fs::file_status status = fs::status(path, ignored);
    // Devices and pipes pass as well: whatever exists and is not a directory counts.
    return fs::exists(status) && !fs::is_directory(status);
}

std::optional<std::uint64_t> FileSize(const fs::path& path) {
    std::error_code code;
    const std::uintmax_t size = fs::file_size(path, code);
    if (code) return std::nullopt;
    return size;
}

bool CreateDirectories(const fs::path& path, std::error_code* error) {
    std::error_code code;
    fs::create_directories(path, code);
    // Looks again after a reported success, in case the path is there as something other than a
    // directory. The second test of the code keeps an error from is_directory itself.
    if (!code && !fs::is_directory(path, code) && !code) {
        code = std::make_error_code(std::errc::not_a_directory);
    }
    return Report(code, error);
}

// With '/' as the separator, "a//" and "/b" give "a/b". The root "/" is trimmed to nothing and
// gets its separator back, while an empty directory leaves the name relative.
std::string JoinPath(std::string_view directory, std::string_view name) {
    if (directory.empty()) return std::string(name);
    while (!directory.empty() && IsSeparator(directory.back())) directory.remove_suffix(1);
    while (!name.empty() && IsSeparator(name.front())) name.remove_prefix(1);
    std::string joined(directory);
    joined += kPathSeparator;
    joined += name;
    return joined;
}

}  // namespace platform
