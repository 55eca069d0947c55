/*
 * Converts between UTF-8 strings and BSTRs through the host's lossy converters, keeping no state.
 */
#include "text.h"

#include "host/program_support.h"

namespace muravel_cli {

com::CBstr ToBstr(std::string_view utf8) { return com::CBstr(host::Utf8ToUtf16Lossy(utf8)); }

std::string FromBstr(BSTR text) { return host::Utf16ToUtf8Lossy(com::BstrView(text)); }

}  // namespace muravel_cli
