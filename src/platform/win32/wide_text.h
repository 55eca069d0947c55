// The system's calls take UTF-16; our narrow strings are UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace platform {

inline std::wstring WideFromUtf8(std::string_view text) {
    return Utf16ToWideLossy(Utf8ToUtf16Lossy(text));
}

// A variable of the C runtime's environment (which _wputenv keeps in step with the system's);
// nullopt when unset.
std::optional<std::wstring> EnvironmentValue(const wchar_t* name);

}  // namespace platform
