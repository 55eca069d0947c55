/*
 * Compares, looks up and clears extended options whose names ignore case. The map's ordering and
 * IsOptionTrue both rest on CompareNames, so they agree on which texts are equal. Lookups run
 * inside the holder's With and hand out copies, which stay valid after the lock is released.
 */
#include "converter/options.h"

#include <locale>

namespace {

int CompareNames(std::wstring_view a, std::wstring_view b) {
    // Not alphabetical: "ZZ" comes before "AAA".
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    // The default (global) locale, as the host process has set it; one per call, never per
    // thread: the 32-bit Windows build corrupted its heap freeing threads' copies as they ended.
    const std::locale locale;
    const std::ctype<wchar_t>& ctype = std::use_facet<std::ctype<wchar_t>>(locale);
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The map relies on a stable order, so the global locale must not change the case mapping
        // of stored names while they are keys.
        const wchar_t ua = ctype.toupper(a[i]);
        const wchar_t ub = ctype.toupper(b[i]);
        if (ua != ub) return ua < ub ? -1 : 1;
    }
    return 0;
}

bool IsTrimmed(wchar_t c) { return (c >= 7 && c <= 13) || c == 32; }

}  // namespace

bool COptionsKeyCmp::operator()(const std::wstring& a, const std::wstring& b) const {
    return CompareNames(a, b) < 0;
}

bool COptionsKeyCmp::Equivalent(std::wstring_view a, std::wstring_view b) {
    return CompareNames(a, b) == 0;
}

bool IsOptionTrue(std::wstring_view value) {
    if (value.empty()) return false;
    for (const wchar_t* yes : {L"true", L"ok", L"yes"})
        if (COptionsKeyCmp::Equivalent(value, yes)) return true;
    return false;
}

// A tab, "Name" and a line feed give "Name"; a name of blanks alone gives an empty string.
std::wstring TrimOptionName(std::wstring_view name) {
    std::size_t begin = 0;
    std::size_t end = name.size();
    while (begin < end && IsTrimmed(name[begin])) ++begin;
    while (end > begin && IsTrimmed(name[end - 1])) --end;
    return std::wstring(name.substr(begin, end - begin));
}

std::wstring ReadOption(const COptionsHolder& options, const std::wstring& name) {
    return options.With([&](const TOptionsMap& map) {
        // Unlike operator[], find adds no key for an unknown name.
        const auto found = map.find(name);
        return found == map.end() ? std::wstring() : found->second;
    });
}

void ClearOptionValues(COptionsHolder& options) {
    options.With([](TOptionsMap& map) {
        for (auto& [name, value] : map) value.clear();
    });
}

std::wstring OptionValue(const COptionsHolder& options, const wchar_t* name) {
    return options.With([name](const TOptionsMap& map) {
        const auto option = map.find(name);
        return option == map.end() ? std::wstring() : option->second;
    });
}
