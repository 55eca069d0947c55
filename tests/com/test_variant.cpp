/*
 * Builds VARIANTs of a given type and turns the outcome of a conversion into a short string, so a
 * test can compare type, value and failure in one step. The makers set the type first and then the
 * matching union field. Strings are allocated and need clearing, while references borrow from
 * their target.
 */
#include "com/test_variant.h"

#include <cstdio>

namespace test {

namespace {
// Sets just the type; the caller must fill in the value for types that have one.
VARIANT Make(VARTYPE vt) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    return v;
}
}  // namespace

VARIANT Empty() { return Make(VT_EMPTY); }
VARIANT Null() { return Make(VT_NULL); }
VARIANT I2(SHORT value) {
    VARIANT v = Make(VT_I2);
    v.iVal = value;
    return v;
}
VARIANT I4(LONG value) {
    VARIANT v = Make(VT_I4);
    v.lVal = value;
    return v;
}
VARIANT Int(INT value) {
    VARIANT v = Make(VT_INT);
    v.intVal = value;
    return v;
}
VARIANT UI4(ULONG value) {
    VARIANT v = Make(VT_UI4);
    v.ulVal = value;
    return v;
}
VARIANT R4(FLOAT value) {
    VARIANT v = Make(VT_R4);
    v.fltVal = value;
    return v;
}
VARIANT R8(DOUBLE value) {
    VARIANT v = Make(VT_R8);
    v.dblVal = value;
    return v;
}
VARIANT Bool(bool value) {
    VARIANT v = Make(VT_BOOL);
    // VARIANT_TRUE is -1, not 1, which is why a true value reads "BOOL:-1".
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}
VARIANT Str(std::u16string_view text) {
    VARIANT v = Make(VT_BSTR);
    v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return v;
}
// The result owns nothing and must not outlive `target`. A VT_I4 target gives VT_BYREF | VT_I4
// pointing at its lVal.
VARIANT RefTo(VARIANT& target) {
    VARIANT v = Make(static_cast<VARTYPE>(VT_BYREF | target.vt));
    // Every value of a VARIANT starts at the same offset.
    v.byref = &target.lVal;
    // A record is already held by pointer, so its data and type information are copied in place of
    // the address set above.
    if (target.vt == VT_RECORD) v.brecVal = target.brecVal;
    return v;
}

std::string Narrow(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

std::string Describe(HRESULT hr, const VARIANT& v) {
    // Failures are handled first, so `v` is read only when the conversion succeeded.
    if (hr == DISP_E_OVERFLOW) return "OVERFLOW";
    if (hr == DISP_E_TYPEMISMATCH) return "MISMATCH";
    if (hr == DISP_E_BADVARTYPE) return "BADVARTYPE";
    char text[64];
    if (FAILED(hr)) {
        std::snprintf(text, sizeof text, "HRESULT:%08X", static_cast<unsigned>(hr));
        return text;
    }
    switch (v.vt) {
        case VT_EMPTY:
            return "EMPTY";
        case VT_NULL:
            return "NULL";
        case VT_I2:
            return "I2:" + std::to_string(v.iVal);
        case VT_I4:
            return "I4:" + std::to_string(v.lVal);
        case VT_INT:
            return "INT:" + std::to_string(v.intVal);
        case VT_UI4:
            return "UI4:" + std::to_string(v.ulVal);
        case VT_BOOL:
            return "BOOL:" + std::to_string(v.boolVal);
        case VT_R4:
            std::snprintf(text, sizeof text, "R4:%.9g", v.fltVal);
            return text;
        case VT_R8:
            // 17 digits tell any two doubles apart, as 9 do for floats: 0.1 prints as
            // 0.10000000000000001.
            std::snprintf(text, sizeof text, "R8:%.17g", v.dblVal);
            return text;
        case VT_BSTR:
            return "BSTR:" + Narrow(com::BstrView(v.bstrVal));
        // Other types show just their number, such as "VT:7" for VT_DATE.
        default:
            std::snprintf(text, sizeof text, "VT:%u", v.vt);
            return text;
    }
}

}  // namespace test
