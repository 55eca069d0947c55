// BSTR: UTF-16 text preceded by a 32-bit byte count and followed by a 16-bit zero, handed out
// as a pointer to the first character. A null BSTR equals the empty string.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "com/automation_api.h"
#include "com/types.h"

// Null when `psz` is null; throws nothing, returns null when memory runs out.
MURAVEL_AUTOMATION_API BSTR MURAVEL_AUTOMATION_CALL SysAllocString(const OLECHAR* psz);
// `len` characters from `psz`; with a null `psz` the characters are zero.
MURAVEL_AUTOMATION_API BSTR MURAVEL_AUTOMATION_CALL SysAllocStringLen(const OLECHAR* psz, UINT len);
// `len` bytes from `psz` (or zeros), plus a terminating zero character.
MURAVEL_AUTOMATION_API BSTR MURAVEL_AUTOMATION_CALL SysAllocStringByteLen(const char* psz,
                                                                          UINT len);
// Replaces *pbstr with a copy of psz; FALSE when memory runs out (then *pbstr is unchanged).
MURAVEL_AUTOMATION_API BOOL MURAVEL_AUTOMATION_CALL SysReAllocString(BSTR* pbstr,
                                                                     const OLECHAR* psz);
MURAVEL_AUTOMATION_API void MURAVEL_AUTOMATION_CALL SysFreeString(BSTR bstr);  // null is fine
MURAVEL_AUTOMATION_API UINT MURAVEL_AUTOMATION_CALL
SysStringLen(BSTR bstr);  // characters; 0 for null
MURAVEL_AUTOMATION_API UINT MURAVEL_AUTOMATION_CALL SysStringByteLen(BSTR bstr);

namespace com {

// The text of a BSTR (empty for null).
inline std::u16string_view BstrView(BSTR bstr) { return {bstr ? bstr : u"", SysStringLen(bstr)}; }

// Owns one BSTR.
class CBstr {
  public:
    CBstr() = default;
    explicit CBstr(std::u16string_view text);  // throws std::bad_alloc when memory runs out
    ~CBstr() { SysFreeString(m_bstr); }
    CBstr(const CBstr& other);
    CBstr& operator=(const CBstr& other);
    CBstr(CBstr&& other) noexcept : m_bstr(std::exchange(other.m_bstr, nullptr)) {}
    CBstr& operator=(CBstr&& other) noexcept;

    // Takes ownership of an allocated BSTR.
    static CBstr Attach(BSTR bstr);
    BSTR Detach() { return std::exchange(m_bstr, nullptr); }
    // A new BSTR with the same text for the caller to own (null stays null); throws
    // std::bad_alloc when memory runs out.
    BSTR Copy() const;
    // Frees the current BSTR; for out-parameters written by a callee.
    BSTR* Receive();

    BSTR Get() const { return m_bstr; }
    bool IsNull() const { return m_bstr == nullptr; }
    UINT Length() const { return SysStringLen(m_bstr); }
    std::u16string_view View() const { return BstrView(m_bstr); }

  private:
    BSTR m_bstr = nullptr;
};

}  // namespace com
