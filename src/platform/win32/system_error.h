// Win32 error codes as the portable conditions callers compare with (std::errc), where one
// fits; others keep the system's code and message.
#pragma once

#include <windows.h>

#include <string>
#include <system_error>

namespace platform {

std::error_code WindowsError(DWORD code);
inline std::error_code LastWindowsError() { return WindowsError(::GetLastError()); }
// The system's text for a code, in UTF-8, without the line break it ends with.
std::string WindowsErrorText(DWORD code);

}  // namespace platform
