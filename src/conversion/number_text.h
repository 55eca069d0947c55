// Numbers as the converter tool's arguments write them: '.' as the decimal point whatever the
// process locale says.
#pragma once

#include <string>

namespace conversion {

// `value` with `decimals` digits after the point, rounded as printf's "%.Nf" rounds.
std::wstring FixedText(double value, int decimals);

// A frame rate for the current tool, which reads a decimal as the nearest fraction whose terms
// fit in about a million: "29.970030" becomes 979001/32666 and the output gets that time base.
// The rates of the 1000/1001 family (23.976, 29.97, 59.94, ...) are written as the exact fraction
// ("30000/1001"); any other rate as FixedText(rate, 6).
std::wstring FrameRateText(double rate);

}  // namespace conversion
