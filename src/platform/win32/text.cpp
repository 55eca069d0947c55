#include "platform/text.h"

#include <windows.h>

namespace platform {

// The narrow "ANSI" code page is the system's (CP_ACP): text from the C runtime and older
// programs.
std::wstring AnsiToWide(std::string_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int length = ::MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    if (length <= 0) return Utf16ToWideLossy(Utf8ToUtf16Lossy(text));
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), length);
    return wide;
}

}  // namespace platform
