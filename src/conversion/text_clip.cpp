#include "conversion/text_clip.h"

namespace conversion {

namespace {

bool IsContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The bytes of the character that starts at `index`, by its lead byte; a stray byte counts one.
std::size_t CharacterBytes(std::string_view text, std::size_t index) {
    std::size_t end = index + 1;
    while (end < text.size() && IsContinuation(text[end])) ++end;
    return end - index;
}

}  // namespace

std::string_view Utf8Prefix(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t end = maxBytes;
    while (end > 0 && IsContinuation(text[end])) --end;
    return text.substr(0, end);
}

std::string_view Utf16UnitsPrefix(std::string_view text, std::size_t maxUnits) {
    std::size_t units = 0;
    std::size_t index = 0;
    while (index < text.size()) {
        const std::size_t bytes = CharacterBytes(text, index);
        // Four UTF-8 bytes are a character beyond the first plane: a surrogate pair.
        const std::size_t needed = bytes >= 4 ? 2 : 1;
        if (units + needed > maxUnits) break;
        units += needed;
        index += bytes;
    }
    return text.substr(0, index);
}

std::size_t CharacterCount(std::string_view text) {
    std::size_t count = 0;
    for (const char byte : text)
        if (!IsContinuation(byte)) ++count;
    return count;
}

std::string_view CharactersPrefix(std::string_view text, std::size_t maxCharacters) {
    std::size_t count = 0;
    std::size_t index = 0;
    while (index < text.size() && count < maxCharacters) {
        index += CharacterBytes(text, index);
        ++count;
    }
    return text.substr(0, index);
}

}  // namespace conversion
