/*
 * Answers the command lines the CLI11 parser cannot take and supplies the help text, exit status
 * table and value validators around it. A parse error goes through AnswerParseError, which lets
 * CLI11 print help or version requests and otherwise adds a hint from Suggestion. The hints, and
 * ShowHelp's reply to an unknown topic, come from NearestName, which ranks candidates by edit
 * distance. The number validators share Transform, which runs a reader during parsing and replaces
 * the typed text with a plain number. No state is kept between calls.
 */
#include "usage.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "option_values.h"

namespace muravel_cli {

namespace {

// Levenshtein distance kept in a single row: before pass i, row[j] is the cost of turning the
// first i - 1 characters of a into the first j of b. A swap of two neighbouring letters counts as
// 2.
std::size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // Saved before the overwrite, because the next column needs this old value as its
            // diagonal.
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Climbs from the command to the root, so an option of a parent is not reported as a mistake.
// CLI11 stores names without dashes; they are put back to match the words as typed.
std::vector<std::string> OptionNames(const CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::App* level = &app; level; level = level->get_parent()) {
        for (const CLI::Option* option : level->get_options()) {
            for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
            for (const std::string& name : option->get_snames()) names.push_back("-" + name);
        }
    }
    return names;
}

bool Known(const std::string& word, const std::vector<std::string>& names) {
    return std::find(names.begin(), names.end(), word) != names.end();
}

// The deepest command the parser entered.
const CLI::App& ParsedCommand(const CLI::App& app) {
    // The empty filter makes CLI11 return every subcommand; without an argument it would return
    // only the parsed ones.
    for (const CLI::App* sub : app.get_subcommands({}))
        if (sub->parsed()) return ParsedCommand(*sub);
    return app;
}

// "did you mean ...?" for the first word of the command line that no command knows.
std::string Suggestion(const CLI::App& app, int argc, const char* const* argv) {
    const CLI::App& command = ParsedCommand(app);
    const std::vector<std::string> options = OptionNames(command);
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (word == "--") break;
        // A lone "-" and negative numbers such as -5 are values, not options, and are passed over.
        if (word.size() > 1 && word[0] == '-' &&
            !std::isdigit(static_cast<unsigned char>(word[1]))) {
            // "--name=value" is compared as "--name"; without '=' find gives npos and the word
            // stays whole.
            word = word.substr(0, word.find('='));
            if (Known(word, options)) continue;
            const std::string nearest = NearestName(word, options);
            if (!nearest.empty()) return "; did you mean " + nearest + "?";
            return "; " + word + " is no option of " +
                   (&command == &app ? "muravel" : "muravel " + command.get_name());
        }
    }
    // Once a command was entered, further plain words may be its arguments, so they are not
    // checked against the command names.
    if (&command != &app) return {};
    std::vector<std::string> commands;
    for (const CLI::App* sub : app.get_subcommands({})) commands.push_back(sub->get_name());
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word.empty() || word[0] == '-' || Known(word, commands)) continue;
        const std::string nearest = NearestName(word, commands);
        if (!nearest.empty()) return "; did you mean " + nearest + "?";
        return "; '" + word + "' is no command";
    }
    return {};
}

// A transform from a reading of option_values.h, its value written back as a plain number.
template <typename Reader>
CLI::Validator Transform(Reader reader, const std::string& description) {
    // CLI11 takes an empty return as success and any other text as the error message; the string
    // is passed by reference, so the rewrite reaches the option.
    return CLI::Validator(
        [reader](std::string& text) -> std::string {
            const auto reading = reader(text);
            if (!reading.value) return reading.problem;
            char number[64];
            // 17 significant digits bring back the same double when the option parses the text;
            // 192000 stays "192000". Integers pass through double too, so they are exact only up
            // to 2^53.
            std::snprintf(number, sizeof number, "%.17g", static_cast<double>(*reading.value));
            text = number;
            return {};
        },
        description);
}

}  // namespace

// The numbers repeat the kStatus constants of usage.h as plain text, so a change there must be
// made here as well.
std::string StatusTable() {
    return "Exit status:\n"
           "  0      done\n"
           "  1      failed without a component error code (the module could not be loaded, the\n"
           "         input has no picture to take, ...); the reason is on standard error\n"
           "  2      the command line or a value cannot be taken (unknown option or command,\n"
           "         missing or nonsense value); nothing was done\n"
           "  3      the output exists and was left as it was (-y overwrites it)\n"
           "  11-25  the component failed: 10 + its error code (TORVConverterErrorCode), named\n"
           "         on standard error with the tool's own reason\n"
           "  130    cancelled (Ctrl-C, a hangup or a request to terminate)\n"
           "Results (probe, formats, JSON) go to standard output, progress and messages to\n"
           "standard error; a failed command writes nothing to standard output.\n";
}

// Returns the status so that a caller can print and leave in one statement, as ShowHelp does.
int Usage(const std::string& message) {
    std::cerr << "muravel: " << message << "\n";
    return kStatusUsage;
}

std::string NearestName(const std::string& word, const std::vector<std::string>& names) {
    std::string nearest;
    // One more than the largest distance accepted, since the test below is strict: 6 letters allow
    // 2 edits, 12 allow 4. On a tie the earlier name stays, and an empty result means nothing was
    // close enough.
    std::size_t best = std::max<std::size_t>(2, word.size() / 3) + 1;
    for (const std::string& name : names) {
        const std::size_t distance = EditDistance(word, name);
        if (distance < best) {
            best = distance;
            nearest = name;
        }
    }
    return nearest;
}

int AnswerParseError(const CLI::App& app, const CLI::ParseError& error, int argc,
                     const char* const* argv) {
    // CLI11 throws help and version requests as parse errors too, with the exit code Success. Its
    // exit() prints them but is not const, hence the cast.
    if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
        // --help, --help-all and --version: what was asked for, on standard output.
        return const_cast<CLI::App&>(app).exit(error, std::cout, std::cerr);
    }
    // CLI11's own error codes are dropped here: each refused command line ends with the one usage
    // status.
    std::cerr << "muravel: " << error.what() << Suggestion(app, argc, argv) << "\n"
              << "Run 'muravel --help' or 'muravel help COMMAND' for the options.\n";
    return kStatusUsage;
}

CLI::Validator ClockTimeValue() {
    return Transform([](const std::string& text) { return ReadClockTime(text); }, "TIME");
}
CLI::Validator BitRateValue() {
    return Transform([](const std::string& text) { return ReadBitRate(text); }, "RATE");
}
CLI::Validator SampleRateValue() {
    return Transform([](const std::string& text) { return ReadSampleRate(text); }, "HZ");
}
// The limits are captured by value because the validator is run after this call has returned.
CLI::Validator NumberValue(double least, double most) {
    return Transform(
        [least, most](const std::string& text) { return ReadNumber(text, least, most); }, "");
}

// Only checks: unlike the number validators it leaves the text as typed, level and file together.
CLI::Validator LogSettingValue() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            const std::string level = text.substr(0, text.find(':'));
            // The size test refuses an empty level and "10"; the level must be a single digit.
            if (level.size() != 1 || level[0] < '1' || level[0] > '6')
                return "'" + text + "': the log level is 1 to 6 (5 shows the tools' output)";
            // The level is one character by now, so a colon in a text of length 2 must be its end,
            // as in "3:".
            if (text.find(':') != std::string::npos && text.size() == 2)
                return "'" + text + "': no file after the colon";
            return {};
        },
        "LEVEL[:FILE]");
}

// The option keeps a reference to topic, which must therefore outlive the parsing. It is a
// positional argument and not required; left out, topic keeps the value it had.
CLI::App* AddHelpCommand(CLI::App& app, std::string& topic) {
    CLI::App* help = app.add_subcommand("help", "This help, or a command's: muravel help convert");
    help->add_option("command", topic, "The command to explain");
    return help;
}

int ShowHelp(const CLI::App& app, const std::string& topic) {
    if (topic.empty()) {
        std::cout << app.help();
        return kStatusDone;
    }
    for (const CLI::App* sub : app.get_subcommands({}))
        if (sub->get_name() == topic) {
            std::cout << sub->help();
            return kStatusDone;
        }
    std::vector<std::string> commands;
    for (const CLI::App* sub : app.get_subcommands({})) commands.push_back(sub->get_name());
    const std::string nearest = NearestName(topic, commands);
    return Usage("'" + topic + "' is no command" +
                 (nearest.empty() ? std::string() : "; did you mean " + nearest + "?"));
}

}  // namespace muravel_cli
