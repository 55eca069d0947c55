/*
 * Turns values into text and gathers them into lines for the dump. Wide and UTF-16 text is
 * converted to UTF-8 first, then quoted by ShellWord where a value needs clear limits, and CLine
 * appends the result to its buffer until Print writes it out.
 */
#include "road_dump/dump_text.h"

#include <charconv>
#include <cstdio>
#include <stdexcept>

#include "platform/text.h"

namespace road_dump {

std::string Utf8(std::wstring_view text) { return platform::WideToUtf8Lossy(text); }

std::string Utf8(std::u16string_view text) { return platform::Utf16ToUtf8Lossy(text); }

std::string Number(double value) {
    char buffer[64];
    // Without a precision to_chars picks the shortest exact form and ignores the locale. It writes
    // no terminator, so the string is cut at the returned pointer.
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (result.ec != std::errc()) throw std::runtime_error("a number the dump cannot write");
    return std::string(buffer, result.ptr);
}

std::string ShellWord(std::string_view argument) {
    constexpr std::string_view kPlain =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-+=.,:/@%";
    // The empty argument needs its own test, since the search finds nothing in it either and it
    // would vanish from the line.
    if (!argument.empty() && argument.find_first_not_of(kPlain) == std::string_view::npos)
        return std::string(argument);
    std::string word = "'";
    for (const char c : argument) {
        // A single quote cannot stand inside single quotes, so the word is closed, an escaped
        // quote added and the word reopened: it's becomes 'it'\''s'.
        if (c == '\'')
            word += "'\\''";
        else
            word += c;
    }
    return word + "'";
}

std::string ArgumentLine(const std::vector<std::wstring>& arguments) {
    std::string line;
    for (const std::wstring& argument : arguments) {
        if (!line.empty()) line += ' ';
        line += ShellWord(Utf8(argument));
    }
    return line;
}

CLine& CLine::Add(std::string_view name, std::string_view value) {
    m_text.append(" ").append(name).append("=").append(value);
    return *this;
}

CLine& CLine::Add(std::string_view name, std::int64_t value) {
    return Add(name, std::to_string(value));
}

CLine& CLine::Text(std::string_view text) {
    m_text.append(" ").append(text);
    return *this;
}

void CLine::Print() const {
    std::fwrite(m_text.data(), 1, m_text.size(), stdout);
    std::fputc('\n', stdout);
}

}  // namespace road_dump
