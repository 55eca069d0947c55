// A stand-in for the tools the roads start (the converter tool, the encoder), the same program on
// every platform. What it does is written in a script appended to its own program file (see
// stand_in_tool.h), so that every installed copy is a program of its own whose size changes with
// what it does, as a real tool's does with its version. One command a line, its fields apart by
// tabs; leading "?" fields are conditions that must all hold for the line to run:
//   ?first=TEXT           the first argument is TEXT
//   ?exists=PATH          PATH exists
//   ?absent=PATH          PATH does not exist
//   ?last-in=DIR          the last argument names a file in the directory DIR (here and below,
//                         a "file:" before a file name is the converter tool's protocol)
// Commands:
//   say TEXT              TEXT and a line end on standard output
//   say-error TEXT        the same on standard error
//   print TEXT            TEXT alone on standard output
//   say-lines N TEXT      N lines "TEXT 0", "TEXT 1", ... on standard output
//   say-count N           N lines "1", "2", ... "N" on standard output
//   say-repeat N TEXT     N lines "TEXT" on standard output
//   say-args              each argument as a line "[argument]" on standard output
//   say-env NAME...       the variables' values, blank-separated, as a line on standard output
//   say-file PATH         the file's text on standard error
//   say-forever TEXT      lines "TEXT" on standard output until a write fails, then exit 1
//   say-directory         the working directory as a line on standard output
//   pass-input            standard input copied to standard output, to its end
//   pass-input-upper      the same, with the letters a-z in capitals
//   count-input           the number of bytes of standard input, to its end, as a line
//   answer-line           reads one line of standard input and says "got LINE"
//   quit-on-q             reads one byte of standard input: ends with 0 for "q", else with 1
//   close-input           closes standard input
//   close-output          closes standard output and standard error
//   append PATH TEXT      TEXT and a line end added to the file
//   append-args PATH      the arguments, blank-separated, as one line added to the file
//   write-args PATH       the arguments, one a line, as the file's whole text
//   write-id PATH         this process's id as the file's whole text
//   copy-to-last PATH     the file copied onto the last argument
//   copy-last PATH        the last argument's file copied onto PATH
//   touch PATH            an empty file
//   wait-for PATH SECS    waits until PATH exists, at most SECS seconds
//   sleep SECS            waits SECS seconds
//   run PROGRAM           runs PROGRAM with this program's arguments and standard streams;
//                         its exit status is kept
//   start PROGRAM         starts PROGRAM without arguments and leaves it running
//   spawn PROGRAM         starts PROGRAM without arguments, says "<own id> <its id>" and waits
//                         for it; its exit status is kept
//   exit N|status         ends with N, or with the kept status
//   crash                 ends at once, as a crash would
// At the end of the script it exits with 0; a script it cannot read ends it with 125.
#include "support/stand_in_tool.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/module_path.h"
#include "platform/process_identity.h"
#include "platform/text.h"
#include "support/stand_in_tool_run.h"

namespace {

namespace fs = std::filesystem;

fs::path PathOf(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::optional<std::string> OwnScript() {
    const std::string image = ReadAll(platform::HostExecutablePath());
    const std::string_view magic = stand_in::kScriptMagic;
    const std::size_t footer = stand_in::kScriptLengthDigits + magic.size();
    if (image.size() < footer || image.compare(image.size() - magic.size(), magic.size(), magic))
        return std::nullopt;
    const std::size_t length = std::strtoull(
        image.substr(image.size() - footer, stand_in::kScriptLengthDigits).c_str(), nullptr, 10);
    if (length > image.size() - footer) return std::nullopt;
    return image.substr(image.size() - footer - length, length);
}

// The same directory by name, whichever separators and dots the two names use. (The standard
// library of the Windows toolchain cannot tell files apart by their identity.)
bool SameDirectory(const fs::path& a, const fs::path& b) {
    std::error_code ignored;
    return fs::absolute(a, ignored).lexically_normal() ==
           fs::absolute(b, ignored).lexically_normal();
}

// Copies the file's bytes over `to`, replacing what was there (the copy of the Windows
// toolchain's standard library replaces nothing).
void CopyBytes(const fs::path& from, const fs::path& to) {
    const std::string bytes = ReadAll(from);
    std::ofstream(to, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
    return fields;
}

void Write(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

class CStandIn {
  public:
    explicit CStandIn(std::vector<std::string> arguments) : m_arguments(std::move(arguments)) {}

    // The exit status the script ends with.
    int Run(const std::string& script) {
        std::istringstream lines(script);
        for (std::string line; std::getline(lines, line);) {
            std::vector<std::string> fields = Fields(line);
            std::size_t at = 0;
            bool holds = true;
            for (; at < fields.size() && fields[at].rfind('?', 0) == 0; ++at)
                holds = holds && Holds(fields[at].substr(1));
            if (!holds || at == fields.size()) continue;
            const std::vector<std::string> command(fields.begin() + at, fields.end());
            if (const std::optional<int> status = Do(command)) return *status;
        }
        return 0;
    }

  private:
    // The last argument, the output of the tools the roads start, as a file name: without the
    // "file:" of the converter tool's file protocol, which names drive letters on Windows.
    std::string Last() const {
        const std::string last = m_arguments.empty() ? std::string() : m_arguments.back();
        return last.rfind("file:", 0) == 0 ? last.substr(5) : last;
    }

    bool Holds(const std::string& condition) const {
        const std::size_t equals = condition.find('=');
        if (equals == std::string::npos) return false;
        const std::string name = condition.substr(0, equals), value = condition.substr(equals + 1);
        std::error_code ignored;
        if (name == "first") return !m_arguments.empty() && m_arguments.front() == value;
        if (name == "exists") return fs::exists(PathOf(value), ignored);
        if (name == "absent") return !fs::exists(PathOf(value), ignored);
        if (name == "last-in")
            return !Last().empty() && SameDirectory(PathOf(Last()).parent_path(), PathOf(value));
        return false;
    }

    // The status to end with when the command ends the program.
    std::optional<int> Do(const std::vector<std::string>& c) {
        const std::string& verb = c[0];
        const auto arg = [&](std::size_t i) { return i < c.size() ? c[i] : std::string(); };
        std::error_code ignored;
        if (verb == "say") {
            Write(stdout, arg(1) + "\n");
        } else if (verb == "say-error") {
            Write(stderr, arg(1) + "\n");
        } else if (verb == "say-lines") {
            std::string text;
            for (int i = 0, n = std::atoi(arg(1).c_str()); i < n; ++i)
                text += arg(2) + " " + std::to_string(i) + "\n";
            Write(stdout, text);
        } else if (verb == "print") {
            Write(stdout, arg(1));
        } else if (verb == "say-count") {
            std::string text;
            for (long i = 1, n = std::atol(arg(1).c_str()); i <= n; ++i) {
                text += std::to_string(i) + "\n";
                if (text.size() > 65536) Write(stdout, std::exchange(text, {}));
            }
            Write(stdout, text);
        } else if (verb == "say-repeat") {
            std::string text;
            for (long i = 0, n = std::atol(arg(1).c_str()); i < n; ++i) {
                text += arg(2) + "\n";
                if (text.size() > 65536) Write(stdout, std::exchange(text, {}));
            }
            Write(stdout, text);
        } else if (verb == "say-args") {
            std::string text;
            for (const std::string& a : m_arguments) text += "[" + a + "]\n";
            Write(stdout, text);
        } else if (verb == "say-env") {
            std::string text;
            for (std::size_t i = 1; i < c.size(); ++i) {
                const char* value = std::getenv(c[i].c_str());
                text += (i > 1 ? " " : "") + std::string(value ? value : "");
            }
            Write(stdout, text + "\n");
        } else if (verb == "say-forever") {
            const std::string line = arg(1) + "\n";
            while (std::fwrite(line.data(), 1, line.size(), stdout) == line.size() &&
                   std::fflush(stdout) == 0) {
            }
            return 1;
        } else if (verb == "say-directory") {
            const std::u8string directory = fs::current_path(ignored).u8string();
            Write(stdout, std::string(directory.begin(), directory.end()) + "\n");
        } else if (verb == "pass-input" || verb == "pass-input-upper") {
            const bool upper = verb == "pass-input-upper";
            char buffer[4096];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;) {
                if (upper)
                    for (std::size_t i = 0; i < n; ++i)
                        if (buffer[i] >= 'a' && buffer[i] <= 'z') buffer[i] = buffer[i] - 'a' + 'A';
                Write(stdout, std::string(buffer, n));
            }
        } else if (verb == "count-input") {
            char buffer[4096];
            std::size_t total = 0;
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;) total += n;
            Write(stdout, std::to_string(total) + "\n");
        } else if (verb == "answer-line") {
            std::string line;
            for (int ch; (ch = std::fgetc(stdin)) != EOF && ch != '\n';)
                line += static_cast<char>(ch);
            Write(stdout, "got " + line + "\n");
        } else if (verb == "quit-on-q") {
            return std::fgetc(stdin) == 'q' ? 0 : 1;
        } else if (verb == "close-input") {
            stand_in::CloseStandardInput();
        } else if (verb == "close-output") {
            std::fflush(nullptr);
            stand_in::CloseStandardOutputs();
        } else if (verb == "say-file") {
            Write(stderr, ReadAll(PathOf(arg(1))));
        } else if (verb == "append") {
            std::ofstream(PathOf(arg(1)), std::ios::binary | std::ios::app) << arg(2) << "\n";
        } else if (verb == "append-args") {
            std::string line;
            for (const std::string& a : m_arguments) line += (line.empty() ? "" : " ") + a;
            std::ofstream(PathOf(arg(1)), std::ios::binary | std::ios::app) << line << "\n";
        } else if (verb == "write-args") {
            std::ofstream out(PathOf(arg(1)), std::ios::binary | std::ios::trunc);
            for (const std::string& a : m_arguments) out << a << "\n";
        } else if (verb == "write-id") {
            std::ofstream(PathOf(arg(1)), std::ios::binary | std::ios::trunc)
                << platform::CurrentProcessIdentity().id;
        } else if (verb == "copy-to-last") {
            CopyBytes(PathOf(arg(1)), PathOf(Last()));
        } else if (verb == "copy-last") {
            CopyBytes(PathOf(Last()), PathOf(arg(1)));
        } else if (verb == "touch") {
            std::ofstream(PathOf(arg(1)), std::ios::binary | std::ios::app);
        } else if (verb == "wait-for") {
            // Bounded, so that a test that never gives the file still ends.
            const auto deadline =
                std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(arg(2).c_str()));
            while (!fs::exists(PathOf(arg(1)), ignored) &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } else if (verb == "sleep") {
            std::this_thread::sleep_for(std::chrono::seconds(std::atoi(arg(1).c_str())));
        } else if (verb == "run") {
            m_status = stand_in::RunInheritingStreams(PathOf(arg(1)), m_arguments);
        } else if (verb == "start") {
            std::fflush(nullptr);
            if (!stand_in::Start(PathOf(arg(1)))) return 127;
        } else if (verb == "spawn") {
            std::fflush(nullptr);
            m_status = stand_in::SpawnAndWait(PathOf(arg(1)), [](int child) {
                Write(stdout, std::to_string(platform::CurrentProcessIdentity().id) + " " +
                                  std::to_string(child) + "\n");
            });
        } else if (verb == "exit") {
            return arg(1) == "status" ? m_status : std::atoi(arg(1).c_str());
        } else if (verb == "crash") {
            std::fflush(nullptr);
#ifdef SIGKILL
            std::raise(SIGKILL);
#endif
            // No signals on Windows: the status of a process ended by an access violation.
            std::_Exit(static_cast<int>(0xC0000005u));
        } else {
            Write(stderr, "stand-in tool: unknown command " + verb + "\n");
            return stand_in::kBadScriptStatus;
        }
        return std::nullopt;
    }

    const std::vector<std::string> m_arguments;
    int m_status = 0;
};

}  // namespace

int StandInMain(std::vector<std::string> arguments) {
    const std::optional<std::string> script = OwnScript();
    if (!script) {
        Write(stderr, "stand-in tool: no script appended to this program\n");
        return stand_in::kBadScriptStatus;
    }
    return CStandIn(std::move(arguments)).Run(*script);
}

#ifdef _WIN32
// wmain takes the UTF-16 command line; the script and the files it writes speak UTF-8.
int wmain(int argc, wchar_t** argv) {
    stand_in::UseBinaryStreams();
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(platform::WideToUtf8Lossy(argv[i]));
    return StandInMain(std::move(arguments));
}
#else
int main(int argc, char** argv) {
    return StandInMain(std::vector<std::string>(argv + 1, argv + argc));
}
#endif
