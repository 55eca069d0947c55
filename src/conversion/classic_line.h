// A command line of the classic dialect, kept as the pieces it was written from so that it can
// be given both as one text and as an argument vector.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace conversion {

class CClassicLine {
  public:
    // Option text, written as it stands; in the vector it splits at spaces.
    CClassicLine& Options(std::wstring_view text);
    // A name between double quotes in the text; one argument, without the quotes, in the vector.
    CClassicLine& QuotedName(std::wstring_view name);
    // A name written without quotes; still one argument in the vector.
    CClassicLine& BareName(std::wstring_view name);
    // The host's free text: as it stands in the text, split by SplitCommandLine in the vector.
    CClassicLine& FreeText(std::wstring_view text);

    std::wstring Text() const;
    std::vector<std::wstring> Arguments() const;

  private:
    enum class EKind { kOptions, kQuotedName, kBareName, kFreeText };
    struct TPiece {
        EKind kind;
        std::wstring text;
    };
    std::vector<TPiece> m_pieces;
};

}  // namespace conversion
