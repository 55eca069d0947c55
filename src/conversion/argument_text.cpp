/*
 * Splits text into arguments in one pass, collecting characters in `current` until an unquoted
 * blank or the end completes it.
 */
#include "conversion/argument_text.h"

#include "platform/text.h"

namespace conversion {

namespace {

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\v' || c == L'\f';
}

}  // namespace

std::vector<std::wstring> SplitCommandLine(std::wstring_view text) {
    std::vector<std::wstring> args;
    std::wstring current;
    bool inArgument = false;  // also true for an argument that is so far an empty quoted pair
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (IsBlank(c)) {
            if (inArgument) args.push_back(std::move(current));
            // A moved-from string has no specified content, so it is emptied before reuse.
            current.clear();
            inArgument = false;
            continue;
        }
        // Set before the character is examined, so that "" yields an empty argument.
        inArgument = true;
        if (c == L'\\') {
            // At the very end there is nothing to skip to, and the backslash itself is added.
            if (i + 1 < text.size()) ++i;
            current += text[i];
        } else if (c == L'\'') {
            for (++i; i < text.size() && text[i] != L'\''; ++i) current += text[i];
        } else if (c == L'"') {
            for (++i; i < text.size() && text[i] != L'"'; ++i) {
                if (text[i] == L'\\' && i + 1 < text.size()) ++i;
                current += text[i];
            }
        } else {
            current += c;
        }
    }
    if (inArgument) args.push_back(std::move(current));
    return args;
}

}  // namespace conversion
