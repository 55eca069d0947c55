// Unicode conversions written out by hand, the same on every platform: the standard library's
// codecvt facets are deprecated and do not reject surrogates or overlong forms reliably, and the
// system's converters differ in what they let through.
#include <cstddef>
#include <cstdint>

#include "platform/text.h"

namespace platform {
namespace {

// Wide characters are UTF-32 on POSIX systems and UTF-16 on Windows.
constexpr bool kWideIsUtf16 = sizeof(wchar_t) == 2;
static_assert(kWideIsUtf16 || sizeof(wchar_t) == 4);

constexpr char32_t kReplacement = 0xFFFD;
// Lies above 0x10FFFF, so it cannot be mistaken for a decoded character.
constexpr char32_t kInvalid = 0xFFFFFFFF;

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
bool IsScalar(char32_t c) { return c <= 0x10FFFF && !IsSurrogate(c); }

// Decodes one well-formed UTF-8 sequence at `i`. On an ill-formed one returns kInvalid and skips
// its maximal valid prefix (at least one byte), so lenient callers emit one U+FFFD per fault.
char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
    // The index must be inside the text on entry. It moves on before any check, so each call
    // consumes at least one byte and Convert's loop ends even on bad input.
    const auto lead = static_cast<unsigned char>(s[i++]);
    if (lead < 0x80) return lead;
    int length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // 0xC0 and 0xC1 could only begin overlong forms, so they fall through to the invalid case, as
    // do stray continuation bytes and leads above 0xF4.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
    } else {
        return kInvalid;
    }
    // The mask keeps the payload of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. For
    // E2 82 AC, c goes from 0x2 to 0x82 to 0x20AC.
    char32_t c = lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        if (i >= s.size()) return kInvalid;
        const auto next = static_cast<unsigned char>(s[i]);
        // The offending byte is not consumed, as it may start a character itself: E2 41 gives one
        // fault and then the letter A.
        if (next < low || next > high) return kInvalid;
        // The narrowed limits apply to the second byte alone; later ones may use the full range.
        low = 0x80;
        high = 0xBF;
        c = (c << 6) | (next & 0x3F);
        ++i;
    }
    return c;
}

template <typename Unit>
char32_t DecodeUtf16Units(std::basic_string_view<Unit> s, std::size_t& i) {
    const char32_t unit = static_cast<char16_t>(s[i++]);
    if (!IsSurrogate(unit)) return unit;
    // A low surrogate cannot come first, and a high one needs a unit after it.
    if (unit >= 0xDC00 || i >= s.size()) return kInvalid;
    const char32_t second = static_cast<char16_t>(s[i]);
    // The second unit is left in place, to be decoded on its own by the next call.
    if (second < 0xDC00 || second > 0xDFFF) return kInvalid;
    ++i;
    // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    return 0x10000 + ((unit - 0xD800) << 10) + (second - 0xDC00);
}

char32_t DecodeUtf16(std::u16string_view s, std::size_t& i) { return DecodeUtf16Units(s, i); }

char32_t DecodeWide(std::wstring_view s, std::size_t& i) {
    if constexpr (kWideIsUtf16) {
        return DecodeUtf16Units(s, i);
    } else {
        const auto c = static_cast<char32_t>(s[i++]);
        // A 32-bit unit can hold surrogates and values beyond U+10FFFF, neither of which is a
        // character.
        return IsScalar(c) ? c : kInvalid;
    }
}

// Takes the shortest form that fits and puts six bits in each continuation byte: 0xE9 becomes C3
// A9.
void Encode(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

template <typename Unit>
void EncodeUtf16Units(char32_t c, std::basic_string<Unit>& out) {
    if (c < 0x10000) {
        out += static_cast<Unit>(c);
    } else {
        // The reverse of DecodeUtf16Units: 0x1F600 leaves 0xF600, whose upper bits 0x3D give D83D
        // and lower bits 0x200 give DE00.
        c -= 0x10000;
        out += static_cast<Unit>(0xD800 + (c >> 10));
        out += static_cast<Unit>(0xDC00 + (c & 0x3FF));
    }
}

void Encode(char32_t c, std::u16string& out) { EncodeUtf16Units(c, out); }

void Encode(char32_t c, std::wstring& out) {
    if constexpr (kWideIsUtf16) {
        EncodeUtf16Units(c, out);
    } else {
        out += static_cast<wchar_t>(c);
    }
}

// Decoding yields scalar values only, so every encoder above receives valid input.
template <typename Out, typename In, typename Decoder>
std::optional<Out> Convert(In text, Decoder decode, bool lenient) {
    Out out;
    // Only a first guess, as the output may need more units than the input; the string then grows.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = decode(text, i);
        if (c == kInvalid) {
            // Strict conversion is all or nothing: one fault discards what has been converted so
            // far. Empty text succeeds with an empty string.
            if (!lenient) return std::nullopt;
            c = kReplacement;
        }
        Encode(c, out);
    }
    return out;
}

}  // namespace

std::optional<std::u16string> Utf8ToUtf16(std::string_view text) {
    return Convert<std::u16string>(text, DecodeUtf8, false);
}

std::optional<std::string> Utf16ToUtf8(std::u16string_view text) {
    return Convert<std::string>(text, DecodeUtf16, false);
}

std::optional<std::wstring> Utf8ToWide(std::string_view text) {
    return Convert<std::wstring>(text, DecodeUtf8, false);
}

std::optional<std::string> WideToUtf8(std::wstring_view text) {
    return Convert<std::string>(text, DecodeWide, false);
}

std::optional<std::wstring> Utf16ToWide(std::u16string_view text) {
    return Convert<std::wstring>(text, DecodeUtf16, false);
}

std::optional<std::u16string> WideToUtf16(std::wstring_view text) {
    return Convert<std::u16string>(text, DecodeWide, false);
}

std::wstring Utf16ToWideLossy(std::u16string_view text) {
    // Dereferencing needs no check here or in the other lossy functions, since Convert returns no
    // value only when `lenient` is false.
    return *Convert<std::wstring>(text, DecodeUtf16, true);
}

std::wstring Utf8ToWideLossy(std::string_view text) {
    return *Convert<std::wstring>(text, DecodeUtf8, true);
}

std::u16string WideToUtf16Lossy(std::wstring_view text) {
    return *Convert<std::u16string>(text, DecodeWide, true);
}

std::string WideToUtf8Lossy(std::wstring_view text) {
    return *Convert<std::string>(text, DecodeWide, true);
}

std::u16string Utf8ToUtf16Lossy(std::string_view text) {
    return *Convert<std::u16string>(text, DecodeUtf8, true);
}

std::string Utf16ToUtf8Lossy(std::u16string_view text) {
    return *Convert<std::string>(text, DecodeUtf16, true);
}

std::string Utf8Lossy(std::string_view text) {
    return *Convert<std::string>(text, DecodeUtf8, true);
}

}  // namespace platform
