#include "conversion/number_text.h"

#include <array>
#include <charconv>
#include <cmath>

namespace conversion {

std::wstring FixedText(double value, int decimals) {
    if (!std::isfinite(value)) value = 0.0;
    std::array<char, 400> buffer;  // the largest double in fixed notation fits
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, decimals);
    return std::wstring(buffer.data(), result.ptr);
}

}  // namespace conversion
