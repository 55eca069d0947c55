/*
 * Decides which command line dialect a tool speaks, from its version line or from a host's
 * explicit word. Both functions only inspect the text given; a version line that cannot be read
 * falls back to Current, an unknown word to no choice.
 */
#include "conversion/tool_dialect.h"

#include <cwctype>

namespace conversion {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Only `text` is folded, so `lower` must already be in lower case.
bool EqualsIgnoringCase(std::wstring_view text, std::wstring_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (static_cast<wchar_t>(std::towlower(static_cast<std::wint_t>(text[i]))) != lower[i])
            return false;
    return true;
}

}  // namespace

// "ffmpeg version 0.10.2" leaves "0.10.2", whose major "0" gives Classic; "n4.4.2" loses its 'n'
// and gives Current.
ToolDialect DialectFromVersionLine(std::string_view firstLine) {
    constexpr std::string_view kMarker = "version ";
    const std::size_t at = firstLine.find(kMarker);
    if (at == std::string_view::npos) return ToolDialect::Current;
    std::string_view version = firstLine.substr(at + kMarker.size());
    // Release tags of some builds carry a leading 'n' ("n4.4.2"); "N-..." is a git build.
    if (!version.empty() && version.front() == 'n') version.remove_prefix(1);
    if (version.empty() || !IsDigit(version.front())) return ToolDialect::Current;
    std::size_t digits = 0;
    while (digits < version.size() && IsDigit(version[digits])) ++digits;
    // A bare number without a point is no release version (a date, a revision).
    if (digits == version.size() || version[digits] != '.') return ToolDialect::Current;
    const std::string_view major = version.substr(0, digits);
    // Looking for a non-zero digit needs no conversion, so a very long number cannot overflow.
    const bool zero = major.find_first_not_of('0') == std::string_view::npos;
    return zero ? ToolDialect::Classic : ToolDialect::Current;
}

std::optional<ToolDialect> DialectOverride(std::wstring_view value) {
    constexpr std::wstring_view kBlanks = L" \t\r\n";
    const std::size_t first = value.find_first_not_of(kBlanks);
    if (first == std::wstring_view::npos) return std::nullopt;
    // For " classic\n" the first index is 1 and the last 7, which keeps 7 characters.
    value = value.substr(first, value.find_last_not_of(kBlanks) - first + 1);
    if (EqualsIgnoringCase(value, L"classic")) return ToolDialect::Classic;
    if (EqualsIgnoringCase(value, L"current")) return ToolDialect::Current;
    return std::nullopt;
}

}  // namespace conversion
