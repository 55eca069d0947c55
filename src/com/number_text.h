// The number texts of VARIANT conversions: invariant, '.' as the decimal point.
#pragma once

#include <string>
#include <string_view>

#include "com/types.h"

namespace com {

// Reads a number with optional blanks around it, a sign, a decimal point and an exponent.
// DISP_E_TYPEMISMATCH when the text is not such a number, DISP_E_OVERFLOW when it is beyond the
// range of a double (a value too small for a double reads as 0).
HRESULT ParseNumber(std::u16string_view text, double& value);

// The shortest text that reads back as the same value: fixed notation for magnitudes from 1e-5
// up to 1e15 (1e7 for floats), otherwise "d.dddE+xx".
std::u16string FormatReal(double value);
std::u16string FormatReal(float value);

std::u16string FormatInteger(long long value);

}  // namespace com
