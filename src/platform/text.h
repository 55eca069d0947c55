// Text conversions between the encodings the component meets: UTF-8 (file names for the
// media libraries, the direct entry), UTF-16 (BSTR, command lines) and the platform's wide
// characters (wchar_t: UTF-32 here, UTF-16 on Windows). The narrow "ANSI" code page is UTF-8
// on this platform.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Strict conversions: nullopt when the input is not well formed (invalid UTF-8, an unpaired
// surrogate, a code point beyond U+10FFFF).
std::optional<std::u16string> Utf8ToUtf16(std::string_view text);
std::optional<std::string> Utf16ToUtf8(std::u16string_view text);
std::optional<std::wstring> Utf8ToWide(std::string_view text);
std::optional<std::string> WideToUtf8(std::wstring_view text);
std::optional<std::wstring> Utf16ToWide(std::u16string_view text);
std::optional<std::u16string> WideToUtf16(std::wstring_view text);

// Lenient conversions for diagnostics: what cannot be decoded becomes U+FFFD.
std::wstring AnsiToWide(std::string_view text);
std::wstring Utf16ToWideLossy(std::u16string_view text);
std::wstring Utf8ToWideLossy(std::string_view text);
std::u16string WideToUtf16Lossy(std::wstring_view text);
std::string WideToUtf8Lossy(std::wstring_view text);
std::u16string Utf8ToUtf16Lossy(std::string_view text);
std::string Utf16ToUtf8Lossy(std::u16string_view text);
// The same text with each ill-formed sequence replaced, as Utf8ToUtf16Lossy replaces it.
std::string Utf8Lossy(std::string_view text);

}  // namespace platform
