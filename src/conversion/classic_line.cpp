/*
 * Records a command line as typed pieces, in call order, and renders them either as one string
 * (Text) or as separate arguments (Arguments).
 */
#include "conversion/classic_line.h"

#include <algorithm>

#include "conversion/argument_text.h"

namespace conversion {

// Returns the object itself, like the other adders, so calls can be chained.
CClassicLine& CClassicLine::Options(std::wstring_view text) {
    m_pieces.push_back({EKind::kOptions, std::wstring(text)});
    return *this;
}

CClassicLine& CClassicLine::QuotedName(std::wstring_view name) {
    m_pieces.push_back({EKind::kQuotedName, std::wstring(name)});
    return *this;
}

CClassicLine& CClassicLine::BareName(std::wstring_view name) {
    m_pieces.push_back({EKind::kBareName, std::wstring(name)});
    return *this;
}

CClassicLine& CClassicLine::FreeText(std::wstring_view text) {
    m_pieces.push_back({EKind::kFreeText, std::wstring(text)});
    return *this;
}

// Pieces are joined with nothing between them, so separating spaces must be part of the pieces:
// "-i ", the quoted name a b and " -y" give -i "a b" -y.
std::wstring CClassicLine::Text() const {
    std::wstring text;
    for (const TPiece& piece : m_pieces) {
        if (piece.kind == EKind::kQuotedName)
            text += L'"' + piece.text + L'"';
        else
            text += piece.text;
    }
    return text;
}

// Each piece is split on its own, so a piece boundary always separates arguments, even where Text
// shows no space. The example above gives -i, a b and -y.
std::vector<std::wstring> CClassicLine::Arguments() const {
    std::vector<std::wstring> args;
    for (const TPiece& piece : m_pieces) {
        switch (piece.kind) {
            case EKind::kOptions:
                for (std::size_t start = 0; start < piece.text.size();) {
                    const std::size_t end =
                        std::min(piece.text.find(L' ', start), piece.text.size());
                    // Skips the empty stretch between neighbouring spaces; quotes have no meaning
                    // in options.
                    if (end > start) args.push_back(piece.text.substr(start, end - start));
                    start = end + 1;
                }
                break;
            case EKind::kQuotedName:
            case EKind::kBareName:
                args.push_back(piece.text);
                break;
            case EKind::kFreeText:
                for (std::wstring& arg : SplitCommandLine(piece.text))
                    args.push_back(std::move(arg));
                break;
        }
    }
    return args;
}

}  // namespace conversion
