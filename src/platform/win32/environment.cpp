#include "platform/environment.h"

#include <stdlib.h>
#include <windows.h>
// <windows.h> maps SetEnvironmentVariable to SetEnvironmentVariableW; ours keeps its name.
#undef SetEnvironmentVariable

#include "platform/win32/wide_text.h"

namespace platform {

bool SetEnvironmentVariable(const std::string& name, const std::string& value) {
    if (name.empty() || name.find('=') != std::string::npos) return false;
    // Through the C runtime, so that getenv sees it too; it passes it on to the system.
    const std::wstring wideName = WideFromUtf8(name);
    if (::_wputenv_s(wideName.c_str(), WideFromUtf8(value).c_str()) != 0) return false;
    // The C runtime takes an empty value for a removal; the system keeps a variable set to
    // nothing, which EnvironmentVariable then reads.
    return !value.empty() || ::SetEnvironmentVariableW(wideName.c_str(), L"") != 0;
}

std::optional<std::string> EnvironmentVariable(const std::string& name) {
    const std::wstring wideName = WideFromUtf8(name);
    ::SetLastError(ERROR_SUCCESS);
    const DWORD size = ::GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (size == 0) {
        if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::string();
    }
    std::wstring value(size, L'\0');
    const DWORD written = ::GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
    value.resize(written < size ? written : 0);
    return WideToUtf8Lossy(value);
}

std::optional<std::wstring> EnvironmentValue(const wchar_t* name) {
    const wchar_t* value = ::_wgetenv(name);
    if (!value) return std::nullopt;
    return std::wstring(value);
}

}  // namespace platform
