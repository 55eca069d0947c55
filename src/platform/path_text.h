// File names as text. The component carries names as UTF-8 (the media libraries, the direct
// entry) and as wide characters (command lines, logs), while std::filesystem::path reads narrow
// text in the system's code page on Windows: so a name never goes between the two without these.
// They need nothing of the system and are the same for every implementation of the platform.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace platform {

inline std::filesystem::path Utf8Path(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// Windows may hold a name that is no valid UTF-16; it is not refused here (diagnostics).
inline std::string PathUtf8(const std::filesystem::path& path) {
#if defined(_WIN32)
    return WideToUtf8Lossy(path.native());
#else
    return path.native();
#endif
}

inline std::filesystem::path WidePath(std::wstring_view wide) {
#if defined(_WIN32)
    return std::filesystem::path(std::wstring(wide));
#else
    return Utf8Path(WideToUtf8Lossy(wide));
#endif
}

inline std::wstring PathWide(const std::filesystem::path& path) {
#if defined(_WIN32)
    return path.native();
#else
    return AnsiToWide(path.native());
#endif
}

inline std::u16string PathUtf16(const std::filesystem::path& path) {
#if defined(_WIN32)
    return WideToUtf16Lossy(path.native());
#else
    return Utf8ToUtf16Lossy(path.native());
#endif
}

inline std::filesystem::path Utf16Path(std::u16string_view utf16) {
    return WidePath(Utf16ToWideLossy(utf16));
}

}  // namespace platform
