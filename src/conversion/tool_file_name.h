// File names as arguments of the current tool, which reads an argument that begins with '-' as
// an option and a name with a ':' as a protocol and a resource.
#pragma once

#include <string>
#include <string_view>

namespace conversion {

// The name with "file:" in front when the tool would otherwise misread it: it begins with '-',
// or has a ':' before any '/' and is no URL ("scheme://"). Other names stay as they are.
std::wstring ToolFileArgument(std::wstring_view name);

}  // namespace conversion
