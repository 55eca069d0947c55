// The parts of muravel's command line every command shares: the exit statuses, the answer to a
// command line it cannot take (one status, and a suggestion for a mistyped word), the help
// command and the value readers hooked into the parser.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace muravel_cli {

// The exit statuses, all in one place.
inline constexpr int kStatusDone = 0;
inline constexpr int kStatusFailed = 1;       // failed without a component error code
inline constexpr int kStatusUsage = 2;        // a command line or a value muravel cannot take
inline constexpr int kStatusOutputKept = 3;   // the output exists and was left as it was
inline constexpr int kStatusFirstCode = 10;   // 10 + TORVConverterErrorCode
inline constexpr int kStatusCancelled = 130;  // Ctrl-C, a hangup or a request to terminate

// The table printed under --help and in the README.
std::string StatusTable();

// Prints "muravel: MESSAGE" to standard error; the usage status.
int Usage(const std::string& message);

// What muravel says and returns for a command line the parser refused, help and version
// included (those print to standard output and give 0). `argv` is searched for the mistyped
// option or command, which gets the nearest name the command has.
int AnswerParseError(const CLI::App& app, const CLI::ParseError& error, int argc,
                     const char* const* argv);

// The nearest of `names` to `word` when it is close enough to be a slip of the fingers.
std::string NearestName(const std::string& word, const std::vector<std::string>& names);

// Parser transforms: each rewrites the text into the plain number the option holds, or refuses
// it with the reason.
CLI::Validator ClockTimeValue();   // seconds or [HH:]MM:SS[.mmm]
CLI::Validator BitRateValue();     // bit/s, k, M
CLI::Validator SampleRateValue();  // Hz, k
CLI::Validator NumberValue(double least, double most);
CLI::Validator LogSettingValue();  // LEVEL (1-6) or LEVEL:FILE

// `muravel help [COMMAND]`: the help of the program or of one command, to standard output.
CLI::App* AddHelpCommand(CLI::App& app, std::string& topic);
int ShowHelp(const CLI::App& app, const std::string& topic);

}  // namespace muravel_cli
