#include "platform/environment.h"

#include <stdlib.h>

#include "platform/win32/wide_text.h"

namespace platform {

bool SetEnvironmentVariable(const std::string& name, const std::string& value) {
    if (name.empty() || name.find('=') != std::string::npos) return false;
    // Through the C runtime, so that getenv sees it too; it passes it on to the system.
    return ::_wputenv_s(WideFromUtf8(name).c_str(), WideFromUtf8(value).c_str()) == 0;
}

std::optional<std::wstring> EnvironmentValue(const wchar_t* name) {
    const wchar_t* value = ::_wgetenv(name);
    if (!value) return std::nullopt;
    return std::wstring(value);
}

}  // namespace platform
