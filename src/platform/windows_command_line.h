// The command line a Windows program is started with is one string, which its C runtime (or
// CommandLineToArgvW) splits back into arguments. These build that string from an argument
// vector so that the split gives back exactly the vector. Free of OS calls, so that every
// platform's tests check them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One argument as the C runtime reads it back: unchanged when it holds no blank and no quote
// (and is not empty), else in quotes, with the backslashes before a quote or the closing quote
// doubled and each quote escaped.
std::u16string QuoteWindowsArgument(std::u16string_view argument);

// The program in quotes (its name is read up to the next quote, with no escapes, so a name
// holding a quote cannot be passed: nullopt), then each argument quoted, blank-separated.
std::optional<std::u16string> WindowsCommandLine(std::u16string_view program,
                                                 const std::vector<std::u16string>& arguments);

}  // namespace platform
