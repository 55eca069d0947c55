#include "media_fixtures.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>

#include "platform/path_text.h"

namespace fixtures {

namespace fs = std::filesystem;

#if defined(_WIN32)

std::string Quoted(const fs::path& path) { return "\"" + platform::PathUtf8(path) + "\""; }

std::string Run(const std::string& command, int* status) {
    std::string output;
    // cmd.exe drops the first and the last quote of its command line when there are more: a
    // quoted program with quoted arguments keeps its quotes inside a pair of its own.
    // The command is UTF-8; the narrow _popen would read it in the system's code page.
    const std::wstring wide = platform::Utf16ToWideLossy(platform::Utf8ToUtf16Lossy(command));
    FILE* pipe = _wpopen((L"\"" + wide + L"\"").c_str(), L"rb");
    if (!pipe) {
        if (status) *status = -1;
        return output;
    }
    std::array<char, 4096> buffer;
    for (std::size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        output.append(buffer.data(), n);
    const int result = _pclose(pipe);
    if (status) *status = result;
    // The tools write text with CR LF line ends on Windows; the tests read lines as on POSIX.
    std::string text;
    text.reserve(output.size());
    for (std::size_t i = 0; i < output.size(); ++i)
        if (!(output[i] == '\r' && i + 1 < output.size() && output[i + 1] == '\n'))
            text += output[i];
    return text;
}

fs::path ToolPath(const std::string& name) {
    const char* bin = std::getenv("MURAVEL_BIN_DIR");
    if (!bin || !*bin) return {};
    const fs::path tool = fs::path(bin) / (name + ".exe");
    return fs::exists(tool) ? tool : fs::path();
}

std::string Tool(const std::string& name) {
    const fs::path tool = ToolPath(name);
    return tool.empty() ? name : Quoted(tool);
}

#else

std::string Quoted(const fs::path& path) {
    std::string quoted = "'";
    for (char c : path.string()) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string Run(const std::string& command, int* status) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        if (status) *status = -1;
        return output;
    }
    std::array<char, 4096> buffer;
    for (std::size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        output.append(buffer.data(), n);
    const int result = pclose(pipe);
    if (status) *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return output;
}

fs::path ToolPath(const std::string& name) {
    std::string path = Run("command -v " + name);
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    return path;
}

std::string Tool(const std::string& name) { return name; }

#endif

#if defined(_WIN32)

std::string Run(const TEnvironment& environment, const std::string& command, int* status) {
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    for (const auto& [name, value] : environment) {
        const char* before = std::getenv(name.c_str());
        saved.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
        setenv(name.c_str(), value.c_str(), 1);
    }
    const std::string output = Run(command, status);
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
        if (it->second)
            setenv(it->first.c_str(), it->second->c_str(), 1);
        else
            unsetenv(it->first.c_str());
    }
    return output;
}

const char* TempDirectoryVariable() { return "TMP"; }

#else

std::string Run(const TEnvironment& environment, const std::string& command, int* status) {
    std::string assignments;
    for (const auto& [name, value] : environment) assignments += name + "=" + Quoted(value) + " ";
    return Run(assignments + command, status);
}

const char* TempDirectoryVariable() { return "TMPDIR"; }

#endif

fs::path Media(const std::string& name, const std::string& arguments) {
    const char* configured = std::getenv("MURAVEL_FIXTURE_DIR");
    const fs::path dir = configured ? fs::path(configured) : fs::path(MURAVEL_FIXTURE_DEFAULT_DIR);
    fs::create_directories(dir);
    const fs::path target = dir / name;
    if (fs::exists(target)) return target;
    // Made under a private name and renamed: test programs running side by side never see a
    // half-written file.
    const fs::path partial = dir / (std::to_string(std::random_device{}()) + ".partial." + name);
    int status = 0;
    const std::string log = Run(Tool("ffmpeg") + " -nostdin -hide_banner -loglevel error -y " +
                                    arguments + " " + Quoted(partial) + " 2>&1",
                                &status);
    EXPECT_EQ(status, 0) << "making fixture " << name << ": " << log;
    std::error_code error;
    if (status != 0) {
        fs::remove(partial, error);
        return target;
    }
#if defined(_WIN32)
    // Never over a fixture already there: Windows renames nothing over a file another program
    // has open, and a program opening it while it is replaced can fail to.
    if (_wrename(partial.c_str(), target.c_str()) != 0)
        error = std::error_code(errno, std::generic_category());
#else
    // Never over a fixture already there either: a test beside this one may have it open, and
    // a file replaced under a conversion is an input that changed while it was read.
    if (::link(partial.c_str(), target.c_str()) != 0)
        error = std::error_code(errno, std::generic_category());
    else
        fs::remove(partial);
#endif
    if (error && fs::exists(target)) {
        // A program beside this one made the same fixture first.
        fs::remove(partial, error);
        return target;
    }
    EXPECT_FALSE(error) << error.message();
    return target;
}

}  // namespace fixtures
