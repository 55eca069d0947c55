#include "platform/unique_file.h"

#include <windows.h>
// <windows.h> maps ReplaceFile to its own ReplaceFileW; ours is platform::ReplaceFile.
#undef ReplaceFile

#include <atomic>
#include <random>
#include <string>

#include "platform/process_identity.h"
#include "platform/temp_file_name.h"
#include "platform/text.h"
#include "platform/win32/stale_files.h"
#include "platform/win32/system_error.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

constexpr unsigned kAttempts = 100;
// The part of the target's name kept in the file's own name, in UTF-16 units, so that a long
// name stays within the file system's limit; never between the halves of a surrogate pair.
constexpr std::size_t kMostStemUnits = 64;

std::wstring ShortStem(std::wstring stem) {
    if (stem.size() <= kMostStemUnits) return stem;
    std::size_t end = kMostStemUnits;
    if (stem[end] >= 0xDC00 && stem[end] <= 0xDFFF) --end;
    stem.resize(end);
    return stem;
}

}  // namespace

std::optional<fs::path> CreateFileBeside(const fs::path& target, std::error_code* error) {
    static std::atomic<unsigned> counter{std::random_device{}()};
    const fs::path directory = target.parent_path().empty() ? fs::path(L".") : target.parent_path();
    // The leading dot keeps the POSIX form of the name; the file is not marked hidden, since it
    // becomes the output as it is.
    const std::optional<std::string> stem = WideToUtf8(ShortStem(target.stem().native()));
    if (!stem) {
        if (error) *error = std::make_error_code(std::errc::illegal_byte_sequence);
        return std::nullopt;
    }
    std::string prefix = ".";
    prefix += *stem;
    prefix += ".part-";
    const ProcessIdentity owner = CurrentProcessIdentity();
    RemoveStaleFilesOf(directory, prefix, owner);
    std::error_code failure;
    for (unsigned attempt = 0; attempt < kAttempts; ++attempt) {
        const std::u16string name =
            Utf8ToUtf16Lossy(TempFileName(prefix, owner, counter.fetch_add(1)));
        const fs::path candidate = target.parent_path() / (std::wstring(name.begin(), name.end()) +
                                                           target.extension().native());
        bool exists = false;
        if (CreateNewFile(candidate, exists, failure)) return candidate;
        if (!exists) break;
    }
    if (error) *error = failure;
    return std::nullopt;
}

bool ReplaceFile(const fs::path& from, const fs::path& to, std::error_code* error) {
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    if (error) *error = LastWindowsError();
    return false;
}

}  // namespace platform
