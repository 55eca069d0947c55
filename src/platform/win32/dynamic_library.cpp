/*
 * Loads DLLs and hands each out as an object that owns one reference to its module. Load takes a
 * path or a bare name, while LoadSystem accepts bare names only and looks in System32. Both go
 * through LoadQuietly, then ask Windows which file the module really came from. On failure they
 * return null and, when given an error string, fill it; on success that string is left untouched.
 */
#include "platform/dynamic_library.h"

#include <windows.h>

#include <system_error>

#include "platform/win32/long_path.h"
#include "platform/win32/system_error.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

fs::path LoadedFilePath(HMODULE module, const fs::path& requested) {
    const std::wstring path = FillPath([module](wchar_t* buffer, DWORD size) {
        return ::GetModuleFileNameW(module, buffer, size);
    });
    // When Windows gives no path, the requested one stands in, so this is never emptier than the
    // request.
    return path.empty() ? requested : fs::path(path);
}

// No message box for a library that is missing or damaged: the caller reports it.
HMODULE LoadQuietly(const fs::path& target, DWORD flags, DWORD* loadError) {
    DWORD previousMode = 0;
    // The mode is changed for this thread only, and is put back below only if this call succeeded.
    const bool modeSet =
        ::SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode) != 0;
    HMODULE module = ::LoadLibraryExW(target.c_str(), nullptr, flags);
    *loadError = ::GetLastError();
    // Comes after the error is saved, because this call may overwrite the thread's last error.
    if (modeSet) ::SetThreadErrorMode(previousMode, nullptr);
    return module;
}

}  // namespace

std::unique_ptr<DynamicLibrary> DynamicLibrary::Load(const fs::path& path, std::string* error) {
    if (path.empty()) {
        if (error) *error = "empty library path";
        return nullptr;
    }
    fs::path target = path;
    if (!path.has_parent_path()) {
        const fs::path directory = LibrarySearchDirectory();
        std::error_code code;
        // With the error_code overload a missing or unreadable file is just false, and the bare
        // name goes on to the system's search.
        if (!directory.empty() && fs::is_regular_file(directory / path, code)) {
            target = directory / path;
        }
    }
    // By full path, the libraries it needs are looked for in its own directory first (where the
    // FFmpeg libraries keep theirs); a bare name takes the system's search order.
    DWORD flags = 0;
    if (target.has_parent_path()) {
        std::error_code code;
        // The altered search order is defined only for absolute paths, and the loader expects
        // backslashes, hence make_preferred.
        const fs::path absolute = fs::absolute(target, code);
        if (!code) target = absolute;
        target.make_preferred();
        flags = LOAD_WITH_ALTERED_SEARCH_PATH;
    }
    DWORD loadError = 0;
    HMODULE module = LoadQuietly(target, flags, &loadError);
    if (!module) {
        if (error) *error = target.string() + ": " + WindowsErrorText(loadError);
        return nullptr;
    }
    return std::unique_ptr<DynamicLibrary>(
        new DynamicLibrary(module, LoadedFilePath(module, target)));
}

std::unique_ptr<DynamicLibrary> DynamicLibrary::LoadSystem(const fs::path& fileName,
                                                           std::string* error) {
    // Joining a path that has a root could discard the System32 part, and "sub/a.dll" would lead
    // below it, so both are refused.
    if (fileName.empty() || fileName.has_parent_path() || fileName != fileName.filename() ||
        fileName.has_root_name()) {
        if (error) *error = "not a bare library file name: \"" + fileName.string() + "\"";
        return nullptr;
    }
    // By its full name in System32, so that a module of the same name loaded from elsewhere
    // before is not handed back; the libraries it needs come from System32 alone too.
    const std::wstring systemDirectory =
        FillPath([](wchar_t* buffer, DWORD size) { return ::GetSystemDirectoryW(buffer, size); });
    if (systemDirectory.empty()) {
        if (error) *error = "no system directory: " + WindowsErrorText(::GetLastError());
        return nullptr;
    }
    const fs::path target = fs::path(systemDirectory) / fileName;
    DWORD loadError = 0;
    HMODULE module = LoadQuietly(target, LOAD_LIBRARY_SEARCH_SYSTEM32, &loadError);
    if (!module) {
        if (error) *error = target.string() + ": " + WindowsErrorText(loadError);
        return nullptr;
    }
    // Owned from here on, so the early return below also releases the module.
    std::unique_ptr<DynamicLibrary> library(
        new DynamicLibrary(module, LoadedFilePath(module, target)));
    std::error_code code;
    // Compares the directories themselves, not their spelling, so a difference in case passes; a
    // failed comparison counts as a mismatch.
    if (!fs::equivalent(library->FilePath().parent_path(), systemDirectory, code)) {
        if (error)
            *error = fileName.string() + ": already loaded from " + library->FilePath().string();
        return nullptr;
    }
    return library;
}

DynamicLibrary::DynamicLibrary(void* handle, fs::path filePath)
    : m_handle(handle), m_filePath(std::move(filePath)) {}

// Gives up this object's reference; once the last one goes, pointers from Symbol are invalid.
DynamicLibrary::~DynamicLibrary() { ::FreeLibrary(static_cast<HMODULE>(m_handle)); }

void* DynamicLibrary::Symbol(const char* name) const {
    if (!name) return nullptr;
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(m_handle), name));
}

std::string SharedLibraryFileName(std::string_view baseName) {
    std::string name(baseName);
    name += ".dll";
    return name;
}

std::string VersionedLibraryFileName(std::string_view baseName, unsigned major) {
    std::string name(baseName);
    // For example, "avcodec" and 61 give "avcodec-61.dll".
    name += "-" + std::to_string(major) + ".dll";
    return name;
}

}  // namespace platform
