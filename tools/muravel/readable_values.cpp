/*
 * Formats numbers as short texts for people, each function choosing its layout or unit by the size
 * of the value and printing into a local buffer that is copied into the returned string. The
 * functions keep no state and do not call one another.
 */
#include "readable_values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace muravel_cli {

std::string MediaTimeText(double seconds) {
    // Rounding to whole hundredths comes before the split, so a carry reaches the minutes: 59.999
    // gives 6000 hundredths and "1:00.00", not "0:60.00". Negative times become 0.
    const long hundredths = std::lround(std::max(0.0, seconds) * 100.0);
    const long whole = hundredths / 100;
    char text[48];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld.%02ld", whole / 3600, whole / 60 % 60,
                      whole % 60, hundredths % 100);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld.%02ld", whole / 60, whole % 60,
                      hundredths % 100);
    return text;
}

std::string FileSizeText(std::uint64_t bytes) {
    char text[48];
    const double value = static_cast<double>(bytes);
    if (bytes < 1000)
        std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
    else if (bytes < 1000ull * 1000)
        std::snprintf(text, sizeof text, "%.0f KB", value / 1e3);
    else if (bytes < 1000ull * 1000 * 1000)
        std::snprintf(text, sizeof text, "%.1f MB", value / 1e6);
    else
        std::snprintf(text, sizeof text, "%.2f GB", value / 1e9);
    return text;
}

std::string FrameRateText(double framesPerSecond) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", framesPerSecond);
    // The three decimals keep a point in the text, which stops the zero stripping there: 30 goes
    // "30.000", "30.", "30" and never "3".
    std::string shown = text;
    while (!shown.empty() && shown.back() == '0') shown.pop_back();
    if (!shown.empty() && shown.back() == '.') shown.pop_back();
    return shown;
}

std::string BitRateText(long bitsPerSecond) {
    if (bitsPerSecond <= 0) return "unknown";
    char text[32];
    // Whole megabits from 10 Mbit/s up, one decimal below: 12,400,000 gives "12 Mbit/s", 4,500,000
    // gives "4.5 Mbit/s".
    if (bitsPerSecond >= 10'000'000)
        std::snprintf(text, sizeof text, "%.0f Mbit/s", static_cast<double>(bitsPerSecond) / 1e6);
    else if (bitsPerSecond >= 1'000'000)
        std::snprintf(text, sizeof text, "%.1f Mbit/s", static_cast<double>(bitsPerSecond) / 1e6);
    else
        std::snprintf(text, sizeof text, "%ld kbit/s",
                      std::lround(static_cast<double>(bitsPerSecond) / 1e3));
    return text;
}

}  // namespace muravel_cli
