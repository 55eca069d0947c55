/*
 * Tests a name's first character and the text around its first colon, then returns an owned copy
 * with or without the prefix.
 */
#include "conversion/tool_file_name.h"

namespace conversion {

std::wstring ToolFileArgument(std::wstring_view name) {
    bool misread = !name.empty() && name.front() == L'-';
    const std::size_t colon = name.find(L':');
    // "a:b" becomes "file:a:b", while "./a:b" stays because a '/' comes before the colon.
    if (colon != std::wstring_view::npos &&
        name.substr(0, colon).find(L'/') == std::wstring_view::npos &&
        name.substr(colon).rfind(L"://", 0) != 0)
        misread = true;
    return misread ? L"file:" + std::wstring(name) : std::wstring(name);
}

}  // namespace conversion
