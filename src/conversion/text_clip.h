// Clipping UTF-8 text to a length a format can hold, never inside a character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace conversion {

// The longest prefix of `text` of at most `maxBytes` bytes that ends on a character boundary.
std::string_view Utf8Prefix(std::string_view text, std::size_t maxBytes);

// The longest prefix of `text` whose UTF-16 form has at most `maxUnits` code units, ending on a
// character boundary.
std::string_view Utf16UnitsPrefix(std::string_view text, std::size_t maxUnits);

// The number of characters (code points) of UTF-8 `text`.
std::size_t CharacterCount(std::string_view text);

// The longest prefix of `text` of at most `maxCharacters` characters.
std::string_view CharactersPrefix(std::string_view text, std::size_t maxCharacters);

}  // namespace conversion
