// Tokens of IDL text: identifiers, numbers, strings, GUIDs and punctuation, with comments and
// preprocessor-free whitespace skipped.
#pragma once

#include <string>
#include <vector>

namespace idl {

enum class ETokenKind { kIdentifier, kNumber, kString, kGuid, kPunct, kEnd };

struct Token {
    ETokenKind kind = ETokenKind::kEnd;
    std::string text;  // a string's text without quotes and with escapes resolved
    int line = 0;
};

// Throws IdlError on an unterminated comment or string, or a character IDL has no use for.
std::vector<Token> Tokenize(const std::string& text);

}  // namespace idl
