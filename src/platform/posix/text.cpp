#include "platform/text.h"

namespace platform {

// The narrow code page is UTF-8 here.
std::wstring AnsiToWide(std::string_view text) { return Utf16ToWideLossy(Utf8ToUtf16Lossy(text)); }

}  // namespace platform
