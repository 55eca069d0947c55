#include "media_fixtures.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace fixtures {

namespace fs = std::filesystem;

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
    const std::string log = Run("ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments +
                                    " " + Quoted(partial) + " 2>&1",
                                &status);
    EXPECT_EQ(status, 0) << "making fixture " << name << ": " << log;
    std::error_code error;
    if (status != 0) {
        fs::remove(partial, error);
        return target;
    }
    fs::rename(partial, target, error);
    EXPECT_FALSE(error) << error.message();
    return target;
}

}  // namespace fixtures
