/*
 * Converts a VARIANT from one type to another. VariantChangeType checks both types, follows a
 * by-reference source, and copies the value when it already has the wanted type; otherwise Convert
 * has ReadScalar reduce it to a TScalar and one of the To... functions produce the target. The
 * result is built apart and replaces the destination only at the end, so a failure leaves the
 * destination as it was and source and destination may be the same VARIANT.
 */
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "com/bstr.h"
#include "com/name_compare.h"
#include "com/number_text.h"
#include "com/variant_functions.h"

namespace {

// A source value reduced to what the conversions look at.
struct TScalar {
    // kFloat is kept apart from kDouble although both use `real`: as text, the float 0.1 must give
    // "0.1" and not the longer digits of its double value.
    enum class EKind { kEmpty, kInteger, kDouble, kFloat, kBool, kText } kind;
    // 64 bits wide, so that the whole VT_UI4 range fits beside the signed types.
    long long integer = 0;
    double real = 0;
    bool flag = false;
    // Points into the source's BSTR, so it must not outlive that string.
    std::u16string_view text;
};

HRESULT ReadScalar(const VARIANT& v, TScalar& s) {
    using K = TScalar::EKind;
    switch (v.vt) {
        case VT_EMPTY:
            s.kind = K::kEmpty;
            return S_OK;
        case VT_I2:
            s.kind = K::kInteger;
            s.integer = v.iVal;
            return S_OK;
        case VT_I4:
            s.kind = K::kInteger;
            s.integer = v.lVal;
            return S_OK;
        case VT_INT:
            s.kind = K::kInteger;
            s.integer = v.intVal;
            return S_OK;
        case VT_UI4:
            s.kind = K::kInteger;
            s.integer = v.ulVal;
            return S_OK;
        case VT_R4:
            s.kind = K::kFloat;
            s.real = v.fltVal;
            return S_OK;
        case VT_R8:
            s.kind = K::kDouble;
            s.real = v.dblVal;
            return S_OK;
        case VT_BOOL:
            s.kind = K::kBool;
            s.flag = v.boolVal != VARIANT_FALSE;
            return S_OK;
        case VT_BSTR:
            s.kind = K::kText;
            s.text = com::BstrView(v.bstrVal);
            return S_OK;
        default:
            // Interface pointers and records end here: they have no scalar value, and no default
            // property is asked for.
            return DISP_E_TYPEMISMATCH;
    }
}

// Rounds half to even, whatever the floating-point environment's rounding mode is.
double RoundHalfEven(double x) {
    // The floor keeps the fraction from 0 up to 1 for negative numbers too: -2.5 gives -3 and 0.5.
    const double below = std::floor(x);
    const double fraction = x - below;
    if (fraction > 0.5) return below + 1;
    if (fraction < 0.5) return below;
    // Exactly halfway, the even neighbour wins: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2. An
    // infinity also arrives here, its fraction being NaN, and stays infinite for the caller's
    // range check to refuse.
    return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

HRESULT ToDouble(const TScalar& s, double& out) {
    using K = TScalar::EKind;
    switch (s.kind) {
        case K::kEmpty:
            out = 0;
            return S_OK;
        case K::kInteger:
            out = static_cast<double>(s.integer);
            return S_OK;
        case K::kDouble:
        case K::kFloat:
            out = s.real;
            return S_OK;
        case K::kBool:
            // True is -1, the value of VARIANT_TRUE read as a signed number.
            out = s.flag ? -1.0 : 0.0;
            return S_OK;
        case K::kText:
            return com::ParseNumber(s.text, out);
    }
    return DISP_E_TYPEMISMATCH;
}

HRESULT ToInteger(const TScalar& s, long long low, long long high, long long& out) {
    using K = TScalar::EKind;
    if (s.kind == K::kInteger || s.kind == K::kBool || s.kind == K::kEmpty) {
        const long long value = s.kind == K::kInteger ? s.integer : (s.flag ? -1 : 0);
        if (value < low || value > high) return DISP_E_OVERFLOW;
        out = value;
        return S_OK;
    }
    double real = 0;
    const HRESULT hr = ToDouble(s, real);
    if (FAILED(hr)) return hr;
    // NaN compares false with both bounds, so it would pass the range check below and reach a cast
    // that is undefined for it.
    if (std::isnan(real)) return DISP_E_OVERFLOW;
    const double rounded = RoundHalfEven(real);
    // The range is checked after rounding: for VT_I2, 32767.4 becomes 32767 and fits, while
    // 32767.5 becomes 32768 and overflows. Bounds of up to 32 bits are exact as doubles.
    if (rounded < static_cast<double>(low) || rounded > static_cast<double>(high))
        return DISP_E_OVERFLOW;
    out = static_cast<long long>(rounded);
    return S_OK;
}

HRESULT ToBool(const TScalar& s, bool& out) {
    using K = TScalar::EKind;
    switch (s.kind) {
        case K::kEmpty:
            out = false;
            return S_OK;
        case K::kInteger:
            out = s.integer != 0;
            return S_OK;
        case K::kDouble:
        case K::kFloat:
            out = s.real != 0;
            return S_OK;  // NaN is true
        case K::kBool:
            out = s.flag;
            return S_OK;
        case K::kText: {
            std::u16string_view text = s.text;
            while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
            while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
            // The two words are tried before the number, in any case and with the blanks around
            // them removed. Other text counts by its numeric value, so "0" is false and "2" is
            // true, and text that is no number fails with ParseNumber's error.
            if (com::NamesEqual(text, u"True")) {
                out = true;
                return S_OK;
            }
            if (com::NamesEqual(text, u"False")) {
                out = false;
                return S_OK;
            }
            double value = 0;
            const HRESULT hr = com::ParseNumber(text, value);
            if (FAILED(hr)) return hr;
            out = value != 0;
            return S_OK;
        }
    }
    return DISP_E_TYPEMISMATCH;
}

HRESULT ToText(const TScalar& s, USHORT flags, std::u16string& out) {
    using K = TScalar::EKind;
    switch (s.kind) {
        case K::kEmpty:
            out.clear();
            return S_OK;
        case K::kInteger:
            out = com::FormatInteger(s.integer);
            return S_OK;
        case K::kDouble:
            out = com::FormatReal(s.real);
            return S_OK;
        case K::kFloat:
            // The cast picks the float overload of FormatReal; it loses nothing, since `real` was
            // widened from a float.
            out = com::FormatReal(static_cast<float>(s.real));
            return S_OK;
        case K::kBool:
            if (flags & (VARIANT_ALPHABOOL | VARIANT_LOCALBOOL))
                out = s.flag ? u"True" : u"False";
            else
                out = s.flag ? u"-1" : u"0";
            return S_OK;
        case K::kText:
            out = s.text;
            return S_OK;
    }
    return DISP_E_TYPEMISMATCH;
}

// Converts the value `source` (not by reference, of another type than `vt`) into the empty `out`.
HRESULT Convert(const VARIANT& source, USHORT flags, VARTYPE vt, VARIANT& out) {
    // `out` is already empty, so there is nothing to write. Returning before ReadScalar lets
    // objects and records convert to VT_EMPTY as well.
    if (vt == VT_EMPTY) return S_OK;
    TScalar s{};
    HRESULT hr = ReadScalar(source, s);
    if (FAILED(hr)) return hr;
    long long integer = 0;
    switch (vt) {
        case VT_I2:
            hr = ToInteger(s, INT16_MIN, INT16_MAX, integer);
            out.iVal = static_cast<SHORT>(integer);
            break;
        case VT_I4:
        case VT_INT:
            hr = ToInteger(s, INT32_MIN, INT32_MAX, integer);
            // VT_INT is written through lVal too, relying on both being 32-bit members at the same
            // place in the union.
            out.lVal = static_cast<LONG>(integer);
            break;
        case VT_UI4:
            // VARIANT_TRUE keeps its bits: all ones.
            if (s.kind == TScalar::EKind::kBool) {
                // Left as a kBool, true would reach ToInteger as -1, fall below the lower bound 0
                // and overflow.
                s.kind = TScalar::EKind::kInteger;
                s.integer = s.flag ? 0xFFFFFFFF : 0;
            }
            hr = ToInteger(s, 0, UINT32_MAX, integer);
            out.ulVal = static_cast<ULONG>(integer);
            break;
        case VT_R8:
            hr = ToDouble(s, out.dblVal);
            break;
        case VT_R4: {
            double real = 0;
            hr = ToDouble(s, real);
            // A double such as 1e39 is beyond a float and overflows, as does an infinity; NaN
            // compares false and is passed on as NaN.
            if (SUCCEEDED(hr) && std::fabs(real) > FLT_MAX) hr = DISP_E_OVERFLOW;
            out.fltVal = static_cast<FLOAT>(real);
            break;
        }
        case VT_BOOL: {
            bool flag = false;
            hr = ToBool(s, flag);
            out.boolVal = flag ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        }
        case VT_BSTR: {
            std::u16string text;
            hr = ToText(s, flags, text);
            if (FAILED(hr)) break;
            // Empty text still allocates, so VT_EMPTY becomes an empty string rather than a null
            // BSTR.
            out.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
            if (!out.bstrVal) return E_OUTOFMEMORY;
            break;
        }
        default:
            return DISP_E_TYPEMISMATCH;
    }
    if (FAILED(hr)) return hr;
    // The type is set last. On every failure above `out` still says VT_EMPTY, so the caller can
    // drop it without clearing.
    out.vt = vt;
    return S_OK;
}

}  // namespace

HRESULT VariantChangeType(VARIANTARG* dest, const VARIANTARG* src, USHORT flags, VARTYPE vt) {
    if (!dest || !src) return E_INVALIDARG;
    if (!com::IsKnownVariantType(src->vt) || (vt & VT_BYREF) || !com::IsKnownVariantType(vt))
        return DISP_E_BADVARTYPE;
    VARIANT source;  // borrows the value
    if (src->vt & VT_BYREF) {
        const HRESULT found = com::DereferenceVariant(src, &source);
        if (FAILED(found)) return found;
    } else {
        source = *src;
    }
    VARIANT result;
    VariantInit(&result);
    // Equal types still need VariantCopy: `source` only borrows its string, pointer or record, and
    // `result` must own its own. `source` itself is never cleared for the same reason.
    const HRESULT converted =
        source.vt == vt ? VariantCopy(&result, &source) : Convert(source, flags, vt, result);
    if (FAILED(converted)) return converted;
    // Clearing waits until the conversion is done because `dest` may be `src`, or own the string
    // `source` points into.
    const HRESULT cleared = VariantClear(dest);
    if (FAILED(cleared)) {
        // `dest` did not take the result over, so what it owns is released here.
        VariantClear(&result);
        return cleared;
    }
    *dest = result;
    return S_OK;
}
