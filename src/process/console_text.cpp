#include "process/console_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr std::string_view kTimeField = "time=";
// "time=" must start at least this many bytes before the end of the chunk.
constexpr std::size_t kTimeFieldMargin = 10;

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

void SkipSpace(std::string_view& text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
}

// "%d": optional white space, an optional sign, digits; out-of-range values saturate.
bool ReadInt(std::string_view& text, std::int64_t& value) {
    SkipSpace(text);
    std::size_t i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    const std::size_t digits = i;
    std::int64_t magnitude = 0;
    constexpr std::int64_t kLimit = std::numeric_limits<std::int32_t>::max();
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        magnitude = std::min(kLimit + 1, magnitude * 10 + (text[i] - '0'));
    if (i == digits) return false;
    value = negative ? -magnitude : std::min(magnitude, kLimit);
    text.remove_prefix(i);
    return true;
}

bool ReadLiteral(std::string_view& text, char c) {
    if (text.empty() || text.front() != c) return false;
    text.remove_prefix(1);
    return true;
}

// "%f" into a single-precision value, independent of the host's locale.
bool ReadFloat(std::string_view& text, float& value) {
    SkipSpace(text);
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return false;  // from_chars would take a second sign
    float parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (end == text.data()) return false;
    // Out of range: from_chars leaves the value alone; the field then reads as infinity.
    if (error == std::errc::result_out_of_range) parsed = std::numeric_limits<float>::infinity();
    value = negative ? -parsed : parsed;
    return true;
}

std::int64_t TruncatedSeconds(float seconds) {
    // Far beyond any media time; keeps the conversion defined for any input.
    constexpr double kLimit = 1e15;
    if (std::isnan(seconds)) return 0;
    return static_cast<std::int64_t>(std::clamp(static_cast<double>(seconds), -kLimit, kLimit));
}

}  // namespace

std::optional<std::int64_t> FindProgressTime(std::string_view chunk) {
    if (chunk.size() < kTimeFieldMargin) return std::nullopt;
    for (std::size_t i = chunk.size() - kTimeFieldMargin + 1; i-- > 0;) {
        if (chunk.compare(i, kTimeField.size(), kTimeField) != 0) continue;
        std::string_view rest = chunk.substr(i + kTimeField.size());
        rest = rest.substr(0, rest.find('\0'));
        std::int64_t hours = 0;
        std::int64_t minutes = 0;
        float seconds = 0;
        if (ReadInt(rest, hours) && ReadLiteral(rest, ':') && ReadInt(rest, minutes) &&
            ReadLiteral(rest, ':'))
            ReadFloat(rest, seconds);
        return hours * 3600 + minutes * 60 + TruncatedSeconds(seconds);
    }
    return std::nullopt;
}

bool IsBlankText(std::string_view chunk) {
    return std::all_of(chunk.begin(), chunk.end(),
                       [](char c) { return c == ' ' || (c >= '\a' && c <= '\r'); });
}
