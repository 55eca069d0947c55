/*
 * Converts between UTF-8 strings and the BSTR texts of the component's interfaces.
 */
#include "text.h"

#include "platform/text.h"

namespace muravel_cli {

com::CBstr ToBstr(std::string_view utf8) { return com::CBstr(platform::Utf8ToUtf16Lossy(utf8)); }

std::string FromBstr(BSTR text) { return platform::Utf16ToUtf8Lossy(com::BstrView(text)); }

}  // namespace muravel_cli
