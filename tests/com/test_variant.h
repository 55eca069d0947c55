// Helpers of the automation tests: an owning VARIANT, makers for each type, and a readable form
// of a conversion's outcome.
#pragma once

#include <string>

#include "com/bstr.h"
#include "com/variant.h"
#include "com/variant_functions.h"

namespace test {

// Owns one VARIANT and clears it at the end.
struct Var {
    VARIANT v;
    Var() { VariantInit(&v); }
    explicit Var(const VARIANT& value) : v(value) {}
    ~Var() { VariantClear(&v); }
    Var(const Var&) = delete;
    Var& operator=(const Var&) = delete;
    VARIANT* operator&() { return &v; }
};

VARIANT Empty();
VARIANT Null();
VARIANT I2(SHORT value);
VARIANT I4(LONG value);
VARIANT Int(INT value);
VARIANT UI4(ULONG value);
VARIANT R4(FLOAT value);
VARIANT R8(DOUBLE value);
VARIANT Bool(bool value);
VARIANT Str(std::u16string_view text);  // the caller owns the BSTR
// VT_BYREF | vt over the value inside `target`.
VARIANT RefTo(VARIANT& target);

// "I4:25", "BSTR:2.5", "BOOL:-1", "EMPTY", or the failure's name ("OVERFLOW", "MISMATCH",
// "BADVARTYPE", or the HRESULT in hex).
std::string Describe(HRESULT hr, const VARIANT& value);

std::string Narrow(std::u16string_view text);

}  // namespace test
