/*
 * Builds a Windows command line from the program in plain quotes and the arguments after it, each
 * quoted where needed so that its spaces, quotes and backslashes survive parsing.
 */
#include "platform/windows_command_line.h"

namespace platform {

std::u16string QuoteWindowsArgument(std::u16string_view argument) {
    if (!argument.empty() && argument.find_first_of(u" \t\n\v\"") == std::u16string_view::npos)
        return std::u16string(argument);
    std::u16string quoted = u"\"";
    std::size_t backslashes = 0;
    for (char16_t c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count as escapes only before a quote.
        const std::size_t copies = c == u'"' ? 2 * backslashes + 1 : backslashes;
        quoted.append(copies, u'\\');
        backslashes = 0;
        quoted += c;
    }
    // Backslashes at the end now stand before the closing quote and would escape it, so they are
    // doubled.
    quoted.append(2 * backslashes, u'\\');
    quoted += u'"';
    return quoted;
}

std::optional<std::u16string> WindowsCommandLine(std::u16string_view program,
                                                 const std::vector<std::u16string>& arguments) {
    // The program name is not escaped, so one that contains a quote is refused.
    if (program.find(u'"') != std::u16string_view::npos) return std::nullopt;
    std::u16string line = u"\"";
    line += program;
    line += u'"';
    for (const std::u16string& argument : arguments) {
        line += u' ';
        line += QuoteWindowsArgument(argument);
    }
    return line;
}

}  // namespace platform
