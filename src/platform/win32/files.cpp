#include "platform/files.h"

#include <windows.h>
// <windows.h> maps these names to its own calls; ours are meant here.
#undef CopyFile
#undef DeleteFile
#undef MoveFile

#include <atomic>
#include <map>
#include <random>
#include <utility>

#include "platform/process_identity.h"
#include "platform/temp_file_name.h"
#include "platform/text.h"
#include "platform/win32/long_path.h"
#include "platform/win32/stale_files.h"
#include "platform/win32/system_error.h"
#include "platform/win32/unique_handle.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

bool Report(const std::error_code& code, std::error_code* error) {
    if (error) *error = code;
    return !code;
}

// Opens for no access at all: enough for the file's identity, and it opens directories too.
UniqueHandle OpenForQuery(const fs::path& path, DWORD access) {
    return UniqueHandle(::CreateFileW(path.c_str(), access,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

}  // namespace

bool DeleteFile(const fs::path& path, std::error_code* error) {
    if (!::DeleteFileW(path.c_str())) return Report(LastWindowsError(), error);
    return Report({}, error);
}

bool MoveFile(const fs::path& from, const fs::path& to, std::error_code* error) {
    // Across volumes the system copies and deletes, files only.
    if (!::MoveFileExW(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH))
        return Report(LastWindowsError(), error);
    return Report({}, error);
}

bool CopyFile(const fs::path& from, const fs::path& to, std::error_code* error) {
    // The standard library's copy on this toolchain does not replace an existing target.
    if (!::CopyFileW(from.c_str(), to.c_str(), FALSE)) return Report(LastWindowsError(), error);
    return Report({}, error);
}

fs::path TempDirectory() {
    std::wstring path =
        FillPath([](wchar_t* buffer, DWORD size) { return ::GetTempPathW(size, buffer); });
    // The system's answer ends with a separator.
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    return path.empty() ? fs::path(L"C:\\Windows\\Temp") : fs::path(path);
}

bool CreateNewFile(const fs::path& path, bool& exists, std::error_code& error) {
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Valid()) return true;
    const DWORD code = ::GetLastError();
    exists = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
    error = WindowsError(code);
    return false;
}

std::size_t RemoveStaleFilesOf(const fs::path& directory, std::string_view head,
                               const ProcessIdentity& self) {
    // Names alone are read; each owner is asked after once a scan.
    std::map<std::pair<std::uint64_t, std::uint64_t>, bool> ended;
    std::size_t removed = 0;
    WIN32_FIND_DATAW entry{};
    const fs::path pattern = directory / L"*";
    HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry,
                                       FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return 0;
    do {
        // Only files: a link or directory of that name is not one we made.
        if (entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        const std::optional<std::string> name = WideToUtf8(entry.cFileName);
        if (!name) continue;
        const std::optional<ProcessIdentity> owner = TempFileOwner(*name, head);
        if (!owner || (owner->id == self.id && owner->startTime == self.startTime)) continue;
        const auto key = std::make_pair(owner->id, owner->startTime);
        auto judged = ended.find(key);
        if (judged == ended.end()) judged = ended.emplace(key, HasProcessEnded(*owner)).first;
        if (!judged->second) continue;
        // Another process may be removing the same file: its absence is no failure.
        if (::DeleteFileW((directory / entry.cFileName).c_str())) ++removed;
    } while (::FindNextFileW(search, &entry));
    ::FindClose(search);
    return removed;
}

std::size_t RemoveStaleTempFiles(const fs::path& directory, std::string_view prefix) {
    return RemoveStaleFilesOf(directory, prefix.substr(0, 3), CurrentProcessIdentity());
}

std::size_t RemoveStaleFilesNamed(const fs::path& directory, std::string_view prefix) {
    return RemoveStaleFilesOf(directory, prefix, CurrentProcessIdentity());
}

std::optional<fs::path> CreateUniqueTempFile(const fs::path& directory, std::string_view prefix) {
    // Our own names rather than GetTempFileNameW's: they tell the owner, so that what a killed
    // host left is found and removed (GetTempFileNameW's four hex digits tell nothing).
    constexpr unsigned kNames = 0x10000;
    static std::atomic<unsigned> next{std::random_device{}()};
    const std::string_view head = prefix.substr(0, 3);
    const ProcessIdentity owner = CurrentProcessIdentity();
    RemoveStaleFilesOf(directory, head, owner);
    for (unsigned attempt = 0; attempt < kNames; ++attempt) {
        fs::path candidate = directory / TempFileName(head, owner, next.fetch_add(1) % kNames);
        bool exists = false;
        std::error_code error;
        if (CreateNewFile(candidate, exists, error)) return candidate;
        if (!exists) return std::nullopt;
    }
    return std::nullopt;
}

TFileKind FileKind(const fs::path& path) {
    // No file system of Windows holds a name part longer than this; Wine would call it missing.
    constexpr std::size_t kLongestNamePart = 255;
    for (const fs::path& part : path)
        if (part.native().size() > kLongestNamePart) return TFileKind::kBadName;
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        switch (::GetLastError()) {
            case ERROR_FILE_NOT_FOUND:
            case ERROR_PATH_NOT_FOUND:
            case ERROR_INVALID_DRIVE:
            case ERROR_BAD_NETPATH:
            case ERROR_BAD_NET_NAME:
                return TFileKind::kMissing;
            case ERROR_ACCESS_DENIED:
                return TFileKind::kNoAccess;
            default:
                return TFileKind::kBadName;
        }
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return TFileKind::kDirectory;
    if (attributes & FILE_ATTRIBUTE_DEVICE) return TFileKind::kSpecial;
    // Devices (NUL, CON, COM1, pipes) answer with the attributes of a plain file: what the name
    // opens is asked instead.
    const UniqueHandle opened = OpenForQuery(path, 0);
    if (opened.Valid() && ::GetFileType(opened.Get()) != FILE_TYPE_DISK) return TFileKind::kSpecial;
    return TFileKind::kRegular;
}

bool IsReadable(const fs::path& path) { return OpenForQuery(path, GENERIC_READ).Valid(); }

bool IsSameFile(const fs::path& a, const fs::path& b) {
    // The volume's serial number and the file's index name one file, whatever the path.
    const UniqueHandle first = OpenForQuery(a, 0);
    const UniqueHandle second = OpenForQuery(b, 0);
    BY_HANDLE_FILE_INFORMATION one{}, two{};
    if (first.Valid() && second.Valid() && ::GetFileInformationByHandle(first.Get(), &one) &&
        ::GetFileInformationByHandle(second.Get(), &two))
        return one.dwVolumeSerialNumber == two.dwVolumeSerialNumber &&
               one.nFileIndexHigh == two.nFileIndexHigh && one.nFileIndexLow == two.nFileIndexLow;
    std::error_code ignored;
    const fs::path canonicalA = fs::weakly_canonical(a, ignored);
    if (ignored) return false;
    const fs::path canonicalB = fs::weakly_canonical(b, ignored);
    return !ignored && canonicalA == canonicalB;
}

bool IsWritableDirectory(const fs::path& directory) {
    const fs::path dir = directory.empty() ? fs::path(L".") : directory;
    const DWORD attributes = ::GetFileAttributesW(dir.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    // The read-only attribute means nothing for a directory and the access rules are the
    // system's to judge: a file made and gone again is the answer.
    static std::atomic<unsigned> counter{0};
    const fs::path probe = dir / (L".muravel-probe-" + std::to_wstring(::GetCurrentProcessId()) +
                                  L"-" + std::to_wstring(counter.fetch_add(1)));
    UniqueHandle file(::CreateFileW(
        probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    return file.Valid();
}

}  // namespace platform
