// Stopping the real converter tool early: asked to quit, it finishes a playable file; killed,
// it leaves what it had written.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "media_fixtures.h"
#include "platform/path_text.h"
#include "platform/scratch.h"
#include "platform/text.h"
#include "process/execute.h"
#include "process/process_probe.h"
#include "process/tool_location.h"
#include "support/stand_in_tool.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Video frames in `file` as ffprobe counts them by decoding; -1 when ffprobe cannot read it.
int CountedFrames(const fs::path& file) {
    int status = 0;
    const std::string text = fixtures::Run(
        fixtures::Tool("ffprobe") +
            " -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames "
            "-of csv=p=0 " +
            fixtures::Quoted(file) + " 2>/dev/null",
        &status);
    // Both -1 and 0 mean unplayable to the callers. Text that does not start with a number also
    // ends up as 0, because atoi returns 0 for it.
    if (status != 0 || text.empty()) return -1;
    return std::atoi(text.c_str());
}

TEST(ExecuteStopTest, AConversionAskedToQuitLeavesAPlayableFileAKilledOneDoesNot) {
    const fs::path ffmpeg = FindTool("ffmpeg");
    if (ffmpeg.empty()) GTEST_SKIP() << "no ffmpeg on this machine";
    const struct {
        const char* name;
        milliseconds grace;
        bool endsByItself;
    } cases[] = {{"grace of 2 s", milliseconds(2000), true}, {"no grace", milliseconds(0), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path output =
            fs::temp_directory_path() / ("muravel-stop-" + std::to_string(::getpid()) + "-" +
                                         std::to_string(c.grace.count()) + ".mp4");
        fs::remove(output);
        CExecute execute(ffmpeg, true, false);
        // Read at the input's own rate, a minute long whatever the machine's speed (an idle
        // many-core one encodes the minute in about a second): only a stop ends it early.
        ASSERT_TRUE(execute.Run({L"-y", L"-re", L"-f", L"lavfi", L"-i",
                                 L"testsrc=duration=60:size=640x360:rate=25", L"-c:v", L"libx264",
                                 L"-preset", L"ultrafast", platform::PathWide(output)}));
        // Polled like a road does until the tool has written some of the file.
        char buffer[1025] = {};
        std::string text;
        ASSERT_TRUE(process_test::Eventually([&] {
            text.append(buffer, execute.ReadOutput(buffer, 1024));
            std::error_code error;
            return fs::file_size(output, error) > 0 && !error;
        }));
        std::this_thread::sleep_for(milliseconds(1000));
        ASSERT_EQ(execute.runState, 1) << "the conversion ended before the stop";

        const auto before = std::chrono::steady_clock::now();
        const bool endedByItself = execute.Stop(c.grace);
        const auto took = std::chrono::steady_clock::now() - before;
        std::cout << "[ figures  ] " << c.name << ": Stop returned after "
                  << std::chrono::duration_cast<milliseconds>(took).count() << " ms\n";

        EXPECT_EQ(endedByItself, c.endsByItself);
        if (c.endsByItself) {
            EXPECT_EQ(execute.runState, 0);
            EXPECT_EQ(execute.exitCode, 0u);
            EXPECT_GT(CountedFrames(output), 0) << "the file is not playable";
        } else {
            EXPECT_EQ(execute.runState, -1);
            EXPECT_EQ(execute.exitCode, 128u + 9u) << "killed";
            EXPECT_LE(CountedFrames(output), 0) << "a killed run has no index to play from";
        }
        // The tool's closing words are still there to read.
        while (std::size_t n = execute.ReadOutput(buffer, 1024)) text.append(buffer, n);
        if (c.endsByItself) {
            EXPECT_NE(text.find("muxing overhead"), std::string::npos) << text;
        }
        fs::remove(output);
    }
}

TEST(ExecuteStopTest, StopOfAToolThatIgnoresItsInputKillsItAfterTheGrace) {
    platform_test::ScratchDir dir;
    using stand_in::Line;
    const struct {
        const char* name;
        std::vector<std::string> script;
        bool endsByItself;
    } cases[] = {
        {"ignores its input", {Line({"sleep", "1000"})}, false},
        {"closed its input", {Line({"close-input"}), Line({"sleep", "1000"})}, false},
        {"quits on q", {Line({"quit-on-q"})}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CExecute execute(stand_in::Install(dir.Path() / c.name, c.script), true, false);
        ASSERT_TRUE(execute.Run({}));
        EXPECT_EQ(execute.Stop(milliseconds(300)), c.endsByItself);
        EXPECT_EQ(execute.runState, c.endsByItself ? 0 : -1);
        // Killed: the status a POSIX shell gives to SIGKILL, which the Windows runner takes too.
        EXPECT_EQ(execute.exitCode, c.endsByItself ? 0u : 128u + 9u);
        // This holds for the killed tools too: their first Stop returned false, but the second has
        // nothing left to kill and returns true. The result therefore means "had ended without
        // this call killing it".
        EXPECT_TRUE(execute.Stop(milliseconds(300))) << "a second stop finds it ended";
    }
    CExecute never(stand_in::Install(dir.Path() / "never", {Line({"exit", "0"})}), true, false);
    // False here does not mean killed: a runner that was never started has no end to report.
    EXPECT_FALSE(never.Stop(milliseconds(300))) << "nothing ran";
    EXPECT_FALSE(process_test::HasChildren());
}

}  // namespace
