// The host's additional command line split into arguments.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace conversion {

// Splits a command-line text into arguments:
// - blanks (space, tab, line feed, carriage return, vertical tab, form feed) separate
//   arguments; runs of them count as one, leading and trailing blanks give nothing;
// - double quotes group: what stands between them belongs to the argument, blanks included;
//   inside them a backslash takes the next character literally (\" and \\);
// - single quotes group literally: inside them nothing is special, a backslash included;
// - outside quotes a backslash takes the next character literally (a blank, a quote, a
//   backslash); a backslash at the very end stays as it is;
// - quoted and unquoted parts next to each other form one argument (a"b c"d gives ab cd), and
//   an empty pair of quotes gives an empty argument;
// - a quote that is never closed runs to the end of the text.
std::vector<std::wstring> SplitCommandLine(std::wstring_view text);

}  // namespace conversion
