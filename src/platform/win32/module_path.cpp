#include "platform/module_path.h"

#include <windows.h>

#include "platform/win32/long_path.h"
#include "platform/win32/wide_text.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

// Internal linkage keeps the address inside whichever image this copy of the code was linked
// into, even when the program and a library loaded into it both carry the platform code.
const char kAnchor = 0;

fs::path FileOfModule(HMODULE module) {
    return FillPath([module](wchar_t* buffer, DWORD size) {
        return ::GetModuleFileNameW(module, buffer, size);
    });
}

}  // namespace

fs::path ModuleFilePath() {
    HMODULE module = nullptr;
    if (::GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&kAnchor), &module)) {
        return FileOfModule(module);
    }
    return HostExecutablePath();
}

fs::path ModuleDirectory() { return ModuleFilePath().parent_path(); }

fs::path HostExecutablePath() { return FileOfModule(nullptr); }

fs::path CommonFilesDirectory() {
    if (auto dir = EnvironmentValue(L"MURAVEL_COMMON_FILES"); dir && !dir->empty()) return *dir;
    // For a 32-bit process on 64-bit Windows this is the x86 folder, where our module belongs.
    if (auto dir = EnvironmentValue(L"CommonProgramFiles"); dir && !dir->empty()) return *dir;
    return fs::path(L"C:\\Program Files\\Common Files");
}

}  // namespace platform
