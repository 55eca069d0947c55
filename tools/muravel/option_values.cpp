/*
 * Turns option text into numbers, sizes or a worded refusal. The public readers share one path:
 * the text goes through Decimal, directly or by way of WithMultiplier or Split, and the result is
 * then checked against the option's own limits. A failure comes back as an empty value with a
 * message that quotes the user's text, so nothing here prints or throws on bad input. No state is
 * kept between calls.
 */
#include "option_values.h"

#include <charconv>
#include <cmath>
#include <system_error>
#include <vector>

namespace muravel_cli {

namespace {

// A whole text read as a finite decimal number ("1.5", "-2", "30"); no spaces, no exponents.
std::optional<double> Decimal(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // from_chars would also take "1e5", "inf" and "nan"; letting through only digits, dots and
    // signs keeps these out.
    for (char c : text)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+'))
            return std::nullopt;
    double value = 0;
    // from_chars knows a leading minus but no plus, so a plus is stepped over first.
    const char* begin = text.data() + (text.front() == '+' ? 1 : 0);
    const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
    // The end must be the end of the text: "1.2.3" parses as 1.2 and stops at the second dot, so
    // it is refused.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Gives at least one part, and keeps empty ones: "" yields one empty part and "1:" yields "1" and
// "". Decimal then refuses the empty part. The views point into the caller's text.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t from = 0;;) {
        const std::size_t at = text.find(separator, from);
        parts.push_back(text.substr(from, at == std::string_view::npos ? text.npos : at - from));
        if (at == std::string_view::npos) return parts;
        from = at + 1;
    }
}

// Value has to be named by the caller, as it can't be deduced from the message.
template <typename Value>
TReading<Value> Refused(std::string problem) {
    return {std::nullopt, std::move(problem)};
}

// A number with an optional k (thousand) or M (million) after it.
std::optional<double> WithMultiplier(std::string_view text) {
    double multiplier = 1;
    if (!text.empty() && (text.back() == 'k' || text.back() == 'K')) multiplier = 1e3;
    if (!text.empty() && (text.back() == 'm' || text.back() == 'M')) multiplier = 1e6;
    // Only one suffix is taken off, so "1.5M" becomes 1.5 times 1000000, while "1kk" leaves "1k"
    // and a lone "k" leaves "", both of which Decimal refuses.
    if (multiplier != 1) text.remove_suffix(1);
    const std::optional<double> number = Decimal(text);
    if (!number) return std::nullopt;
    return *number * multiplier;
}

}  // namespace

TReading<double> ReadClockTime(std::string_view text) {
    const std::string quoted = "'" + std::string(text) + "'";
    const std::vector<std::string_view> parts = Split(text, ':');
    if (parts.size() > 3)
        return Refused<double>(quoted + " is no time: [HH:]MM:SS[.mmm] or seconds");
    double seconds = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        const std::optional<double> part = Decimal(parts[i]);
        // Only the last part may have a fraction; the parts after the first stay below 60.
        if (!part || *part < 0 || (!last && std::floor(*part) != *part) || (i > 0 && *part >= 60) ||
            parts[i].front() == '-' || parts[i].front() == '+') {
            // Only a lone negative number gets this message; "-1:30" gets the general one. The
            // sign test above also catches "-0", which is not below zero as a number.
            if (part && *part < 0 && parts.size() == 1)
                return Refused<double>(quoted + " is before the start: times are 0 or more");
            return Refused<double>(quoted + " is no time: [HH:]MM:SS[.mmm] or seconds");
        }
        // Each further part moves the sum up by a factor of 60: "0:01:30.250" goes 0, 1, 90.25.
        // The first part has no upper limit, so "90:00" is 5400 seconds.
        seconds = seconds * 60 + *part;
    }
    return {seconds, {}};
}

TReading<long> ReadBitRate(std::string_view text) {
    const std::optional<double> rate = WithMultiplier(text);
    const std::string quoted = "'" + std::string(text) + "'";
    if (!rate) return Refused<long>(quoted + " is no bit rate: bit/s, or with k or M (128k, 2M)");
    if (*rate < 0) return Refused<long>(quoted + ": a bit rate is 0 or more");
    // The limit is checked before rounding and lies below 2147483647, so the result fits even a
    // 32-bit long.
    if (*rate > 2e9) return Refused<long>(quoted + ": more than 2000M is no bit rate");
    return {std::lround(*rate), {}};
}

TReading<long> ReadSampleRate(std::string_view text) {
    const std::optional<double> rate = WithMultiplier(text);
    const std::string quoted = "'" + std::string(text) + "'";
    if (!rate) return Refused<long>(quoted + " is no sample rate: Hz, or with k (44.1k)");
    if (*rate < 1000 || *rate > 768000)
        return Refused<long>(quoted + ": a sample rate is from 1000 to 768000 Hz");
    // Rounding absorbs any small floating-point error from multiplying, so "44.1k" gives exactly
    // 44100.
    return {std::lround(*rate), {}};
}

TReading<double> ReadNumber(std::string_view text, double least, double most) {
    const std::optional<double> number = Decimal(text);
    const std::string quoted = "'" + std::string(text) + "'";
    if (!number) return Refused<double>(quoted + " is no number");
    if (*number < least || *number > most) {
        char range[96];
        std::snprintf(range, sizeof range, ": it is from %g to %g", least, most);
        return Refused<double>(quoted + range);
    }
    return {*number, {}};
}

TReading<TPictureSize> ReadPictureSize(std::string_view text) {
    const std::string quoted = "'" + std::string(text) + "'";
    // Splits at the first x only; in "640x360x2" the height text is "360x2", which Decimal
    // refuses.
    const std::size_t x = text.find_first_of("xX");
    const std::optional<double> width = x == text.npos ? std::nullopt : Decimal(text.substr(0, x));
    const std::optional<double> height =
        x == text.npos ? std::nullopt : Decimal(text.substr(x + 1));
    if (!width || !height || std::floor(*width) != *width || std::floor(*height) != *height)
        return Refused<TPictureSize>(quoted + " is no size: WIDTHxHEIGHT, such as 640x360");
    if (*width < 2 || *height < 2 || *width > 16384 || *height > 16384)
        return Refused<TPictureSize>(quoted + ": each side is from 2 to 16384 pixels");
    return {TPictureSize{static_cast<long>(*width), static_cast<long>(*height)}, {}};
}

// Clearing the lowest bit turns 853x481 into 852x480. A side of at least 2, as ReadPictureSize
// demands, can't become 0 here.
TPictureSize EvenPictureSize(TPictureSize size) { return {size.width & ~1L, size.height & ~1L}; }

}  // namespace muravel_cli
