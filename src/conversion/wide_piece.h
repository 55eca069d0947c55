// A piece of a command line as the records hold it (UTF-8: a file name, a tag, the host's
// options) in the wide text the builders render. The one lossy conversion the component uses for
// names, so that an ill-formed sequence comes out as it does everywhere else.
#pragma once

#include <string>
#include <string_view>

#include "platform/text.h"

namespace conversion {

inline std::wstring WidePiece(std::string_view utf8) { return platform::Utf8ToWideLossy(utf8); }

}  // namespace conversion
