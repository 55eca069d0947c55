#include "text.h"

#include "platform/text.h"

namespace muravel_cli {

com::CBstr ToBstr(std::string_view utf8) {
    return com::CBstr(platform::WideToUtf16Lossy(platform::AnsiToWide(utf8)));
}

std::string FromBstr(BSTR text) {
    return platform::WideToUtf8Lossy(platform::Utf16ToWideLossy(com::BstrView(text)));
}

}  // namespace muravel_cli
