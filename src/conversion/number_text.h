// Numbers as the converter tool's arguments write them: '.' as the decimal point whatever the
// process locale says.
#pragma once

#include <string>

namespace conversion {

// `value` with `decimals` digits after the point, rounded as printf's "%.Nf" rounds.
std::wstring FixedText(double value, int decimals);

}  // namespace conversion
