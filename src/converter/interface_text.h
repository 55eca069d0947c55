// The records' UTF-8 text (record_text.h) as the interfaces hand it in and out: BSTRs, a null
// BSTR for absent text. Both ways are lossy, as the records' text always was: what is no valid
// text becomes U+FFFD.
#pragma once

#include <string_view>

#include "com/bstr.h"
#include "platform/text.h"
#include "road_seam/record_text.h"

// The text a host handed in, up to its first NUL: a BSTR carries its length and may hold one, but
// the tools' command lines and the OS's names end at it.
inline std::u16string_view HostText(BSTR text) {
    const std::u16string_view whole = com::BstrView(text);
    return whole.substr(0, whole.find(u'\0'));
}

// A new BSTR for the caller to own; null for absent text.
inline BSTR BstrOfRecordText(const TRecordText& text) {
    return text ? com::CBstr(platform::Utf8ToUtf16Lossy(*text)).Detach() : nullptr;
}

inline TRecordText RecordTextOfBstr(BSTR text) {
    return text ? TRecordText(platform::Utf16ToUtf8Lossy(HostText(text))) : std::nullopt;
}
