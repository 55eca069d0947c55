/*
 * Converts between numbers and their text without using the locale. Reading trims blanks, narrows
 * the text to ASCII and checks its whole shape before std::from_chars computes the value, so forms
 * from_chars would accept by itself, such as "inf", do not reach it. Writing goes through
 * std::to_chars into a stack buffer and is widened at the end.
 */
#include "com/number_text.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace com {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Copies char by char, which is right for ASCII, and the number texts made here are ASCII.
std::u16string Widen(std::string_view text) { return {text.begin(), text.end()}; }

// The decimal exponent of a validated number text's value: tells an overflow from an underflow
// when the value is beyond a double.
long long Magnitude(std::string_view mantissa, long long exponent) {
    // The place of the first significant digit decides: "123.4" has three integer digits and gives
    // 2, "0.00123" has two zeros after the point and gives -3. The exponent is added to that.
    long long integerDigits = 0, leadingZeros = 0;
    bool afterPoint = false, significant = false;
    for (char c : mantissa) {
        if (c == '.') {
            afterPoint = true;
        } else if (!afterPoint) {
            if (c != '0') significant = true;
            if (significant) ++integerDigits;
        } else if (integerDigits == 0) {
            if (c != '0') break;
            ++leadingZeros;
        }
    }
    return (integerDigits > 0 ? integerDigits - 1 : -(leadingZeros + 1)) + exponent;
}

template <class Real>
std::u16string Format(Real value, Real fixedLimit) {
    if (std::isnan(value)) return u"NaN";
    if (std::isinf(value)) return value < 0 ? u"-Infinity" : u"Infinity";
    // Also catches negative zero. Without this line zero would fail the range test below and print
    // in scientific form.
    if (value == 0) return u"0";
    char buffer[64];
    const Real magnitude = std::fabs(value);
    // For doubles 1234.5 prints as "1234.5", while 1e15 is not below the limit and prints as
    // "1E+15".
    const bool fixed = magnitude >= static_cast<Real>(1e-5) && magnitude < fixedLimit;
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value,
                      fixed ? std::chars_format::fixed : std::chars_format::scientific);
    std::string text(buffer, ec == std::errc() ? end : buffer);
    if (!fixed)
        for (char& c : text)
            if (c == 'e') c = 'E';
    return Widen(text);
}

}  // namespace

HRESULT ParseNumber(std::u16string_view text, double& value) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    std::string narrow;
    narrow.reserve(text.size());
    for (char16_t c : text) {
        // The cast below drops the high byte, so U+0131 would otherwise pass as the digit '1'.
        if (c > 0x7F) return DISP_E_TYPEMISMATCH;
        narrow.push_back(static_cast<char>(c));
    }
    std::string_view rest(narrow);
    bool negative = false;
    // The sign is taken off here because from_chars rejects a leading '+'.
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    // Mantissa: digits with at most one point, at least one digit.
    std::size_t i = 0, digits = 0;
    bool point = false;
    for (; i < rest.size(); ++i) {
        if (IsDigit(rest[i]))
            ++digits;
        else if (rest[i] == '.' && !point)
            point = true;
        else
            break;
    }
    if (digits == 0) return DISP_E_TYPEMISMATCH;
    const std::string_view mantissa = rest.substr(0, i);
    long long exponent = 0;
    if (i < rest.size() && (rest[i] == 'e' || rest[i] == 'E')) {
        std::size_t j = i + 1;
        bool negativeExponent = false;
        if (j < rest.size() && (rest[j] == '+' || rest[j] == '-')) {
            negativeExponent = rest[j] == '-';
            ++j;
        }
        const std::size_t first = j;
        // The exponent stops growing once it reaches 100000, so a long run of digits cannot
        // overflow it; the remaining digits are still consumed.
        for (; j < rest.size() && IsDigit(rest[j]); ++j)
            if (exponent < 100000) exponent = exponent * 10 + (rest[j] - '0');
        if (j == first) return DISP_E_TYPEMISMATCH;
        if (negativeExponent) exponent = -exponent;
        i = j;
    }
    if (i != rest.size()) return DISP_E_TYPEMISMATCH;

    double parsed = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), parsed);
    // This error does not tell the direction: "1e400" has magnitude 400 and overflows, "1e-400"
    // has -400 and becomes 0.
    if (ec == std::errc::result_out_of_range) {
        if (Magnitude(mantissa, exponent) > 0) return DISP_E_OVERFLOW;
        parsed = 0;
    } else if (ec != std::errc() || end != rest.data() + rest.size()) {
        return DISP_E_TYPEMISMATCH;
    }
    // Reached only on success; every error return leaves the caller's value untouched.
    value = negative ? -parsed : parsed;
    return S_OK;
}

std::u16string FormatReal(double value) { return Format(value, 1e15); }
std::u16string FormatReal(float value) { return Format(value, 1e7f); }

std::u16string FormatInteger(long long value) {
    char buffer[24];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return Widen(std::string_view(buffer, ec == std::errc() ? end : buffer));
}

}  // namespace com
