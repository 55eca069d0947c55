// Files, directories and temporary names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace platform {

// The separator between directory and name in the platform's paths (Windows also takes '/').
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

bool IsDirectory(const std::filesystem::path& path);
bool IsRegularFile(const std::filesystem::path& path);  // exists and is not a directory
std::optional<std::uint64_t> FileSize(const std::filesystem::path& path);

// Each returns true on success; on failure `error` (when given) says why.
bool DeleteFile(const std::filesystem::path& path, std::error_code* error = nullptr);
// Moves, replacing an existing target; across file systems it copies, then deletes.
bool MoveFile(const std::filesystem::path& from, const std::filesystem::path& to,
              std::error_code* error = nullptr);
bool CopyFile(const std::filesystem::path& from, const std::filesystem::path& to,
              std::error_code* error = nullptr);
// Creates the directory and any missing parents; true when it exists afterwards.
bool CreateDirectories(const std::filesystem::path& path, std::error_code* error = nullptr);

// The user's temporary directory ($TMPDIR, else /tmp; on Windows the system's, GetTempPathW).
std::filesystem::path TempDirectory();

// Creates a new, empty file with a unique name in `directory` that names this process as its
// owner: `prefix` (up to three characters are used), the owner, a unique part, ".tmp" (the form
// is in temp_file_name.h). First removes the files a killed owner left there
// (RemoveStaleTempFiles). Returns its path, or nullopt when no file could be created.
std::optional<std::filesystem::path> CreateUniqueTempFile(const std::filesystem::path& directory,
                                                          std::string_view prefix);

// Deletes the files in `directory` that CreateUniqueTempFile named with `prefix` (up to three
// characters), with or without an extension appended, whose owner has ended. Files of owners
// still running, or that cannot be judged, and names of any other form stay. Looks at names
// only, and at the owners of the names that start with the prefix. Returns how many it deleted.
std::size_t RemoveStaleTempFiles(const std::filesystem::path& directory, std::string_view prefix);
// The same for names that start with the whole of `prefix`, for files named in that form by
// other code (the hidden files written beside an output).
std::size_t RemoveStaleFilesNamed(const std::filesystem::path& directory, std::string_view prefix);

// Joins a directory and a name with exactly one separator between them: separators at the end
// of the directory and at the start of the name are dropped. An empty directory yields the name.
std::string JoinPath(std::string_view directory, std::string_view name);

// What a name reaches, following symbolic links.
enum class TFileKind {
    kRegular,
    kDirectory,
    kSpecial,   // a FIFO, a socket, a character or block device
    kMissing,   // no such file, or a part of the name is no directory
    kNoAccess,  // a directory on the way may not be searched
    kBadName,   // too long for the system, or a loop of symbolic links
};
TFileKind FileKind(const std::filesystem::path& path);

// True when this process may read the file (by its permissions, as the process's own user).
bool IsReadable(const std::filesystem::path& path);

// True when both names reach the same file: the same device and inode when both exist, else the
// same weakly canonical path.
bool IsSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// True when `directory` (empty: the current one) exists, is a directory, and this process may
// create files in it (write and search permission).
bool IsWritableDirectory(const std::filesystem::path& directory);

}  // namespace platform
