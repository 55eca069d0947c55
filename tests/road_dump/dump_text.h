// How the dump writes its facts: one line each, UTF-8, every value in a fixed form, so that two
// runs of the same code give the same bytes and any change of behaviour shows in a diff.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace road_dump {

std::string Utf8(std::wstring_view text);
std::string Utf8(std::u16string_view text);

// The shortest text that reads back as the same double.
std::string Number(double value);

// One argument as a POSIX shell would take it back: as it is when it holds only plain characters,
// else in single quotes; the empty argument is ''.
std::string ShellWord(std::string_view argument);
// The arguments in that form, separated by single spaces.
std::string ArgumentLine(const std::vector<std::wstring>& arguments);

// A line in the making: a context, then " name=value" pairs or free text.
class CLine {
  public:
    explicit CLine(std::string context) : m_text(std::move(context)) {}

    CLine& Add(std::string_view name, std::string_view value);
    CLine& Add(std::string_view name, const char* value) {
        return Add(name, std::string_view(value));
    }
    CLine& Add(std::string_view name, std::int64_t value);
    CLine& Add(std::string_view name, int value) {
        return Add(name, static_cast<std::int64_t>(value));
    }
    CLine& Add(std::string_view name, unsigned value) {
        return Add(name, static_cast<std::int64_t>(value));
    }
    CLine& Add(std::string_view name, bool value) { return Add(name, value ? "yes" : "no"); }
    CLine& Add(std::string_view name, double value) { return Add(name, Number(value)); }
    // A text value as ShellWord writes it, so that blanks in it cannot be mistaken for the next
    // pair.
    CLine& Word(std::string_view name, std::string_view text) { return Add(name, ShellWord(text)); }
    CLine& Word(std::string_view name, std::wstring_view text) { return Word(name, Utf8(text)); }
    CLine& Word(std::string_view name, std::u16string_view text) { return Word(name, Utf8(text)); }
    // " text", for what needs no name (an argument line, a log line).
    CLine& Text(std::string_view text);

    const std::string& TextOf() const { return m_text; }
    // Writes the line to standard output.
    void Print() const;

  private:
    std::string m_text;
};

}  // namespace road_dump
