// The basic COM and OLE Automation types with their Windows sizes, layouts and values. A Windows
// build takes these from the system headers instead; the rest of the code only uses the names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using LONG = std::int32_t;  // Windows' long is 32 bits on every target
using ULONG = std::uint32_t;
using INT = std::int32_t;
using UINT = std::uint32_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using FLOAT = float;
using DOUBLE = double;
using BOOL = std::int32_t;
using CHAR = char;
using HRESULT = std::int32_t;
using SCODE = std::int32_t;
using LCID = DWORD;
using DISPID = LONG;
using MEMBERID = DISPID;
using HREFTYPE = DWORD;
using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;
using DATE = double;
using OLECHAR = char16_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using BSTR = OLECHAR*;  // length-prefixed UTF-16, see bstr.h

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;
// All 16 bits set, not 1: comparing a VARIANT_BOOL with TRUE fails for a true value. Convert
// explicitly between the two kinds.
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// Guards against targets where a native type would differ, such as a 64-bit long, since these
// sizes are part of the binary interface.
static_assert(sizeof(OLECHAR) == 2 && sizeof(LONG) == 4 && sizeof(VARIANT_BOOL) == 2);

// ---- HRESULT ----

constexpr HRESULT MakeHresult(std::uint32_t value) { return static_cast<HRESULT>(value); }
// The top bit marks failure, so the sign decides. S_FALSE is 1 and therefore counts as success; a
// test against S_OK would treat it as an error.
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
// A Win32 error code as an HRESULT (FACILITY_WIN32).
constexpr HRESULT HRESULT_FROM_WIN32(std::uint32_t error) {
    // Zero has to stay S_OK, or success would turn into the failure 0x80070000. Code 5 becomes
    // 0x80070005, the value of E_ACCESSDENIED; bits above the low 16 are dropped.
    return error == 0 ? 0 : MakeHresult((error & 0xFFFFu) | 0x80070000u);
}

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = MakeHresult(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = MakeHresult(0x80004002u);
inline constexpr HRESULT E_POINTER = MakeHresult(0x80004003u);
inline constexpr HRESULT E_ABORT = MakeHresult(0x80004004u);
inline constexpr HRESULT E_FAIL = MakeHresult(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = MakeHresult(0x8000FFFFu);
inline constexpr HRESULT E_ACCESSDENIED = MakeHresult(0x80070005u);
inline constexpr HRESULT E_HANDLE = MakeHresult(0x80070006u);
// The Win32 form of error 14, so it equals HRESULT_FROM_WIN32(14); likewise E_INVALIDARG is error
// 87 (0x57).
inline constexpr HRESULT E_OUTOFMEMORY = MakeHresult(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = MakeHresult(0x80070057u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHresult(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeHresult(0x80040111u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHresult(0x80040154u);
inline constexpr HRESULT SELFREG_E_TYPELIB = MakeHresult(0x80040200u);
inline constexpr HRESULT SELFREG_E_CLASS = MakeHresult(0x80040201u);
inline constexpr HRESULT TYPE_E_LIBNOTREGISTERED = MakeHresult(0x8002801Du);
inline constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = MakeHresult(0x8002802Bu);
inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = MakeHresult(0x80020001u);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeHresult(0x80020003u);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = MakeHresult(0x80020004u);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = MakeHresult(0x80020005u);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = MakeHresult(0x80020006u);
inline constexpr HRESULT DISP_E_NONAMEDARGS = MakeHresult(0x80020007u);
inline constexpr HRESULT DISP_E_BADVARTYPE = MakeHresult(0x80020008u);
inline constexpr HRESULT DISP_E_EXCEPTION = MakeHresult(0x80020009u);
inline constexpr HRESULT DISP_E_OVERFLOW = MakeHresult(0x8002000Au);
inline constexpr HRESULT DISP_E_BADINDEX = MakeHresult(0x8002000Bu);
inline constexpr HRESULT DISP_E_UNKNOWNLCID = MakeHresult(0x8002000Cu);
inline constexpr HRESULT DISP_E_ARRAYISLOCKED = MakeHresult(0x8002000Du);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeHresult(0x8002000Eu);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = MakeHresult(0x8002000Fu);
inline constexpr HRESULT DISP_E_BADCALLEE = MakeHresult(0x80020010u);
inline constexpr HRESULT DISP_E_NOTACOLLECTION = MakeHresult(0x80020011u);
inline constexpr HRESULT DISP_E_DIVBYZERO = MakeHresult(0x80020012u);
inline constexpr HRESULT DISP_E_BUFFERTOOSMALL = MakeHresult(0x80020013u);

// ---- GUID ----

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];

    // Compares field by field because it must also work in constant expressions, where memcmp is
    // not available.
    friend constexpr bool operator==(const GUID& a, const GUID& b) {
        if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
        for (int i = 0; i < 8; ++i)
            if (a.Data4[i] != b.Data4[i]) return false;
        return true;
    }
};
// 4 + 2 + 2 + 8 bytes with no padding, as the binary layout requires.
static_assert(sizeof(GUID) == 16);

using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

namespace com {

namespace detail {
// Accepts both letter cases; -1 marks any other character, which lets ParseGuid test for a bad
// digit by sign.
constexpr int HexDigit(char c) {
    return (c >= '0' && c <= '9')   ? c - '0'
           : (c >= 'a' && c <= 'f') ? c - 'a' + 10
           : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                    : -1;
}
}  // namespace detail

// Parses the braced registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces optional).
constexpr bool ParseGuid(std::string_view text, GUID& out) {
    // 36 characters plus two braces. Braces must come as a pair: text with just one has 37
    // characters and fails the length test below.
    if (text.size() == 38) {
        if (text.front() != '{' || text.back() != '}') return false;
        text = text.substr(1, 36);
    }
    // With the length fixed, the indexing in the loop needs no further bounds checks.
    if (text.size() != 36) return false;
    std::uint8_t bytes[16] = {};
    std::size_t b = 0;
    // Without its four hyphens the text has 32 digits, which fill the 16 bytes exactly, so b
    // cannot run past the array.
    for (std::size_t i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return false;
            ++i;
            continue;
        }
        const int hi = detail::HexDigit(text[i]);
        // i + 1 stays in range: the last pair starts at 34. The groups have even lengths, so a
        // pair never straddles an expected hyphen, and a misplaced one fails as a bad digit.
        const int lo = detail::HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes[b++] = static_cast<std::uint8_t>(hi * 16 + lo);
        i += 2;
    }
    // The text gives the first three fields most significant digit first, so they are assembled by
    // shifts and come out the same on any byte order: "00020400" becomes 0x00020400. out is first
    // written here, so malformed text leaves it unchanged.
    out.Data1 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                (std::uint32_t{bytes[2]} << 8) | bytes[3];
    out.Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
    out.Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
    // The last eight bytes are an array, not a number, and keep the order of the text.
    for (int i = 0; i < 8; ++i) out.Data4[i] = bytes[8 + i];
    return true;
}

// A GUID from a literal, checked at compile time: com::Guid("{...}").
consteval GUID Guid(const char* text) {
    GUID guid{};
    // The function is consteval, so reaching this throw is a compile error and never a run-time
    // exception.
    if (!ParseGuid(std::string_view(text), guid)) throw "malformed GUID literal";
    return guid;
}

// The braced upper-case registry form.
std::string GuidToString(const GUID& guid);
std::u16string GuidToString16(const GUID& guid);

}  // namespace com

// Value initialisation zeroes every field.
inline constexpr GUID GUID_NULL{};
inline constexpr IID IID_NULL{};
