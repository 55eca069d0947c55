/*
 * Turns IDL text into a flat list of tokens, each with the line it starts on, closed by one kEnd
 * token. Tokenize makes a single pass with an index and a line counter, and the first branch that
 * matches at the current character decides what is read. White space and comments leave no token.
 * The order of the branches matters, because a GUID can begin like a name or a number. Text that
 * fits no branch, or a comment or string left open, ends the pass with an IdlError.
 */
#include "idl_lexer.h"

#include <cctype>
#include <cstring>

#include "idl_model.h"

namespace idl {

namespace {

// The casts in these helpers matter: the <cctype> functions are undefined for negative values
// other than EOF, and a plain char may be negative.
bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The 8-4-4-4-12 hexadecimal form at `pos`, not followed by an identifier character.
bool GuidAt(const std::string& text, std::size_t pos) {
    // With the four hyphens these groups make 36 characters, the length Tokenize cuts out and
    // skips.
    static constexpr int kGroups[] = {8, 4, 4, 4, 12};
    std::size_t p = pos;
    for (int g = 0; g < 5; ++g) {
        if (g > 0) {
            if (p >= text.size() || text[p] != '-') return false;
            ++p;
        }
        for (int i = 0; i < kGroups[g]; ++i, ++p)
            if (p >= text.size() || !IsHex(text[p])) return false;
    }
    // Rejects a longer run, such as a thirteenth hexadecimal digit in the last group.
    return p >= text.size() || !IsIdentChar(text[p]);
}

}  // namespace

std::vector<Token> Tokenize(const std::string& text) {
    std::vector<Token> tokens;
    int line = 1;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            while (i < n && text[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            const int start = line;
            i += 2;
            while (i + 1 < n && !(text[i] == '*' && text[i + 1] == '/')) {
                // Line breaks in here never reach the branch above that counts them. An
                // unterminated comment is reported at its opening line.
                if (text[i] == '\n') ++line;
                ++i;
            }
            if (i + 1 >= n) throw IdlError("unterminated comment", start);
            i += 2;
        } else if (c == '"') {
            Token token{ETokenKind::kString, {}, line};
            ++i;
            while (i < n && text[i] != '"') {
                if (text[i] == '\n') throw IdlError("line break inside a string", line);
                // Drops the backslash and keeps the next character as it is: \" gives a quote, \n
                // the letter n.
                if (text[i] == '\\' && i + 1 < n) ++i;
                token.text += text[i++];
            }
            if (i >= n) throw IdlError("unterminated string", token.line);
            ++i;
            tokens.push_back(std::move(token));
        } else if (GuidAt(text, i)) {
            // Tested before names and numbers, since the number branch would stop at the first
            // hyphen and split the GUID.
            tokens.push_back({ETokenKind::kGuid, text.substr(i, 36), line});
            i += 36;
        } else if (IsIdentStart(c)) {
            const std::size_t start = i;
            while (i < n && IsIdentChar(text[i])) ++i;
            tokens.push_back({ETokenKind::kIdentifier, text.substr(start, i - start), line});
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '-' && i + 1 < n &&
                    std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
            const std::size_t start = i;
            // The first character, a digit or a minus sign, is already checked. Letters and dots
            // may follow, so 0x1F and 1.0 each stay one token, and the text is kept unconverted.
            ++i;
            while (i < n && (IsIdentChar(text[i]) || text[i] == '.')) ++i;
            tokens.push_back({ETokenKind::kNumber, text.substr(start, i - start), line});
        } else if (std::strchr("[](){},;:*=", c) != nullptr) {
            // Each sign is a token of its own, so "[]" gives two.
            tokens.push_back({ETokenKind::kPunct, std::string(1, c), line});
            ++i;
        } else {
            throw IdlError(std::string("unexpected character '") + c + "'", line);
        }
    }
    // Even empty text yields this token, so the list is never empty; it carries the last line
    // reached.
    tokens.push_back({ETokenKind::kEnd, {}, line});
    return tokens;
}

}  // namespace idl
