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

std::wstring FrameRateText(double rate) {
    // 29.97 typed by a host differs from 30000/1001 by one part in a million.
    constexpr double kTolerance = 2e-6;
    for (const int nominal : {24, 30, 48, 60, 120}) {
        const double exact = nominal * 1000.0 / 1001.0;
        if (std::abs(rate - exact) <= exact * kTolerance)
            return std::to_wstring(nominal * 1000) + L"/1001";
    }
    return FixedText(rate, 6);
}

}  // namespace conversion
