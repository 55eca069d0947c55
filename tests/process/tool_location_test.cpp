/*
 * Checks the search for a tool's program file and the message given when it is missing. Scratch
 * directories, a changed PATH and a changed tools directory variable set the scene, and small fake
 * tools are put in place one by one to show which location wins: the module's own directory, then
 * the tools directory, then the PATH entries in order. The last tests compare the message text,
 * first built directly and then as it arrives in the log.
 */
#include "process/tool_location.h"

#include <gtest/gtest.h>

#include <random>

#include "logging/bridge_fixture.h"
#include "platform/module_path.h"
#include "platform/process.h"
#include "platform/scratch.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;
using platform_test::ScopedEnv;
using platform_test::ScratchDir;

#ifdef _WIN32
constexpr char kPathSeparator = ';';
#else
constexpr char kPathSeparator = ':';
#endif

// Windows tells a program by its extension, POSIX by its permission: a file of the tool's name
// that is no program is one without ".exe" there, one without the execute bit here.
fs::path MakeTool(const fs::path& directory, const std::string& name, bool executable = true) {
#ifdef _WIN32
    const fs::path path = directory / (executable ? platform::ExecutableFileName(name) : name);
    // The contents do not matter, since no test runs the file; only its name and extension count
    // here.
    platform_test::WriteAll(path, "MZ");
#else
    const fs::path path = directory / name;
    platform_test::WriteAll(path, "#!/bin/sh\nexit 0\n");
    fs::permissions(path, executable ? fs::perms::owner_all : fs::perms::owner_read);
#endif
    return path;
}

// Turns a tool made with executable = false into a program; returns its path.
fs::path MakeExecutable(const fs::path& tool) {
#ifdef _WIN32
    // replace_filename changes the path it is called on, so it works on a copy and `tool` still
    // names the file to rename.
    const fs::path program =
        fs::path(tool).replace_filename(platform::ExecutableFileName(tool.filename().string()));
    fs::rename(tool, program);
    return program;
#else
    fs::permissions(tool, fs::perms::owner_all);
    return tool;
#endif
}

// A random name keeps a tool installed on the machine, or a file left by an earlier run, from
// being found in place of the test's own.
std::string UniqueName() {
    std::random_device random;
    return "muravel-tool-" + std::to_string(random()) + std::to_string(random());
}

TEST(FindToolTest, LooksInTheToolsDirectoryBeforeThePath) {
    ScratchDir tools;
    ScratchDir onPath;
    const std::string name = UniqueName();
    ScopedEnv path("PATH", onPath.Path().string().c_str());
    ScopedEnv toolsDir(kToolsDirVariable, tools.Path().string().c_str());
    EXPECT_EQ(FindTool(name), fs::path()) << "nowhere yet";

    const fs::path pathTool = MakeTool(onPath.Path(), name);
    // The tools directory is set but still empty, so the search has to go on to PATH.
    EXPECT_EQ(FindTool(name), pathTool);
    // Present in the tools directory but not executable: skipped.
    const fs::path toolsTool = MakeTool(tools.Path(), name, false);
    EXPECT_EQ(FindTool(name), pathTool);
    EXPECT_EQ(FindTool(name), MakeExecutable(toolsTool));
}

TEST(FindToolTest, TheComponentsOwnDirectoryComesFirst) {
    ScratchDir tools;
    const std::string name = UniqueName();
    ScopedEnv toolsDir(kToolsDirVariable, tools.Path().string().c_str());
    MakeTool(tools.Path(), name);
    // This directory is the real one of the running module, not a scratch one, so the test has to
    // remove the file itself. The check before the removal is an EXPECT, which lets the test go on
    // to it after a failure.
    const fs::path own = MakeTool(platform::ModuleDirectory(), name);
    EXPECT_EQ(FindTool(name), own);
    fs::remove(own);
}

TEST(FindToolTest, PathEntriesAreSearchedInOrderAndEmptyOnesSkipped) {
    ScratchDir first;
    ScratchDir second;
    ScratchDir current;
    const std::string name = UniqueName();
    // With directories A and B the POSIX value is ":A::B:", which has an empty entry at the start,
    // in the middle and at the end.
    const std::string path = kPathSeparator + first.Path().string() + kPathSeparator +
                             kPathSeparator + second.Path().string() + kPathSeparator;
    ScopedEnv pathVariable("PATH", path.c_str());
    ScopedEnv toolsDir(kToolsDirVariable, nullptr);
    // An empty entry would be the working directory.
    const fs::path oldWorkingDirectory = fs::current_path();
    fs::current_path(current.Path());
    MakeTool(current.Path(), name);
    // The tool exists in the working directory alone, so finding it would mean that an empty entry
    // had been searched.
    EXPECT_EQ(FindTool(name), fs::path());
    // The later entry gets its tool first: this shows that the search passes a directory without
    // the tool, and the next step that the earlier entry wins once both have it.
    const fs::path inSecond = MakeTool(second.Path(), name);
    EXPECT_EQ(FindTool(name), inSecond);
    const fs::path inFirst = MakeTool(first.Path(), name);
    EXPECT_EQ(FindTool(name), inFirst);
    // The working directory belongs to the whole process; without this, later tests would run in
    // the scratch directory.
    fs::current_path(oldWorkingDirectory);
    EXPECT_EQ(FindTool(""), fs::path());
}

TEST(FindToolTest, FindsTheInstalledConverterTool) {
    const fs::path ffmpeg = FindTool("ffmpeg");
    if (ffmpeg.empty()) GTEST_SKIP() << "no ffmpeg on this machine";
    EXPECT_EQ(ffmpeg.filename(), platform::ExecutableFileName("ffmpeg"));
    EXPECT_TRUE(platform::IsExecutableFile(ffmpeg));
}

}  // namespace

namespace {

TEST(ToolNotFoundTextTest, NamesTheToolAndEveryPlace) {
    const struct {
        std::vector<std::string> places;
        std::wstring text;
    } cases[] = {
        {{"/opt/muravel", "/srv/tools", "PATH=/usr/bin:/bin"},
         L"The tool lame was not found; looked in: /opt/muravel, /srv/tools, PATH=/usr/bin:/bin"},
        {{"/opt/muravel", "PATH unset"},
         L"The tool lame was not found; looked in: /opt/muravel, PATH unset"},
        {{}, L"The tool lame was not found"},
    };
    // With no places the "; looked in:" part is left out altogether.
    for (const auto& c : cases) EXPECT_EQ(ToolNotFoundText("lame", c.places), c.text);
}

class ToolLookupLogTest : public logging_test::BridgeFixture {};

TEST_F(ToolLookupLogTest, AMissingToolIsLoggedWithEveryPlaceLookedIn) {
    ScratchDir tools;
    ScratchDir onPath;
    const std::string name = UniqueName();
    const std::string path = onPath.Path().string() + kPathSeparator + "/nonexistent";
    ScopedEnv pathVariable("PATH", path.c_str());
    ScopedEnv toolsDir(kToolsDirVariable, tools.Path().string().c_str());
    auto logger = ConnectedLogger();
    const logs::CTaggedLog log(logger.get(), L"CVT");

    EXPECT_EQ(FindTool(name, log), fs::path());
    // The places stand in search order, and PATH appears as its whole value, with the directory
    // that does not exist still in it.
    const std::wstring expected =
        L"2 CVT The tool " + platform::AnsiToWide(name) + L" was not found; looked in: " +
        platform::AnsiToWide(platform::ModuleDirectory().string()) + L", " +
        platform::AnsiToWide(tools.Path().string()) + L", PATH=" + platform::AnsiToWide(path);
    EXPECT_EQ(LogLines(), std::vector<std::wstring>{expected});

    // Found: nothing is logged.
    const fs::path tool = MakeTool(onPath.Path(), name);
    EXPECT_EQ(FindTool(name, log), tool);
    // The one line is that of the failed search above; the count covers both searches.
    EXPECT_EQ(LogLines().size(), 1u);
}

}  // namespace
