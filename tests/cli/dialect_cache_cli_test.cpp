// `muravel convert` run twice asks the converter tool for its version once: the second process
// reads the dialect cache. Turned off, the cache is neither read nor written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "media_fixtures.h"
#include "support/stand_in_tool.h"

namespace fs = std::filesystem;
using fixtures::Quoted;

namespace {

class DialectCacheCliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() /
                ("muravel-cli-cache-" + std::to_string(std::random_device{}()));
        // Created up front because Convert names it as the temporary directory of the program;
        // what is left there goes with m_dir.
        fs::create_directories(m_dir / "tmp");
        const fs::path ffmpeg = fixtures::ToolPath("ffmpeg");
        ASSERT_FALSE(ffmpeg.empty());
        const fs::path bin = std::getenv("MURAVEL_BIN_DIR");
#if defined(_WIN32)
        // The program looks for its tools beside itself first, and the Windows build keeps the
        // real ones there: a copy of the program, with its DLLs, beside the stand-in instead.
        const fs::path toolDir = m_dir / "program";
        fs::create_directories(toolDir);
        for (const auto& entry : fs::directory_iterator(bin)) {
            const fs::path file = entry.path();
            if (file.extension() != ".dll" && file.filename() != "muravel.exe") continue;
            std::error_code linked;
            // A hard link can fail, for instance across volumes, and then the file is copied
            // instead.
            fs::create_hard_link(file, toolDir / file.filename(), linked);
            if (linked) fs::copy_file(file, toolDir / file.filename());
        }
        m_program = toolDir / "muravel.exe";
#else
        const fs::path toolDir = m_dir / "tools";
        m_program = bin / "muravel";
#endif
        m_toolsDir = toolDir;
        // The real tool, noting each version query first.
        using stand_in::Line;
        // The condition stands on the first line alone, so a conversion also reaches the real tool
        // but adds nothing to asked.txt.
        stand_in::Install(
            toolDir / "ffmpeg",
            {Line({"?first=-version", "append", stand_in::Text(m_dir / "asked.txt"), "asked"}),
             Line({"run", stand_in::Text(ffmpeg)}), Line({"exit", "status"})});
    }
    void TearDown() override {
        // With an error code the removal reports failure without throwing out of the teardown.
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    // Converts the clip to `name` with `environment` added; the exit status.
    int Convert(fixtures::TEnvironment environment, const std::string& name) {
        const fs::path clip = fixtures::Media(
            "cli_cache_clip.mp4",
            "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 -f lavfi -i "
            "sine=sample_rate=44100:duration=1 -c:v libx264 -preset ultrafast -c:a aac");
        environment.emplace_back(fixtures::TempDirectoryVariable(), (m_dir / "tmp").string());
        environment.emplace_back("MURAVEL_TOOLS_DIR", m_toolsDir.string());
        // Starts as a failure, so a status that is not filled in cannot pass for success.
        int status = -1;
        const std::string text =
            fixtures::Run(environment,
                          Quoted(m_program) + " convert " + Quoted(clip) + " " +
                              Quoted(m_dir / name) + " --video mpeg4 --audio aac 2>&1",
                          &status);
        EXPECT_EQ(status, 0) << text;
        return status;
    }
    // Counts the lines of the log; with no log yet the stream does not open and the result is 0.
    int TimesAsked() const {
        std::ifstream in(m_dir / "asked.txt");
        int count = 0;
        for (std::string line; std::getline(in, line);) ++count;
        return count;
    }
    double Duration(const std::string& name) const {
        const std::string text = fixtures::Run(
            fixtures::Tool("ffprobe") + " -v error -show_entries format=duration -of csv=p=0 " +
            Quoted(m_dir / name));
        // No output gives -1, which lies outside the 1.0 ± 0.1 the tests accept, so a missing clip
        // fails the check.
        return text.empty() ? -1 : std::stod(text);
    }
    fs::path m_dir;
    fs::path m_toolsDir;
    fs::path m_program;
};

TEST_F(DialectCacheCliTest, TheSecondConversionAsksTheToolNothing) {
    const fixtures::TEnvironment cache = {{"XDG_CACHE_HOME", (m_dir / "cache").string()}};
    ASSERT_EQ(Convert(cache, "first.mp4"), 0);
    EXPECT_EQ(TimesAsked(), 1);
    EXPECT_TRUE(fs::is_regular_file(m_dir / "cache" / "muravel" / "tool-dialects"));
    ASSERT_EQ(Convert(cache, "second.mp4"), 0);
    // Still 1 after two conversions: the log is not reset in between, so a second query would have
    // made it 2.
    EXPECT_EQ(TimesAsked(), 1);
    EXPECT_NEAR(Duration("first.mp4"), 1.0, 0.1);
    EXPECT_NEAR(Duration("second.mp4"), 1.0, 0.1);
}

TEST_F(DialectCacheCliTest, TurnedOffEveryConversionAsksAndNothingIsWritten) {
    const fixtures::TEnvironment off = {{"XDG_CACHE_HOME", (m_dir / "cache").string()},
                                        {"MURAVEL_NO_CACHE", "1"}};
    ASSERT_EQ(Convert(off, "first.mp4"), 0);
    ASSERT_EQ(Convert(off, "second.mp4"), 0);
    EXPECT_EQ(TimesAsked(), 2);
    // SetUp does not create this directory, so finding it would mean that a conversion did.
    EXPECT_FALSE(fs::exists(m_dir / "cache"));
    EXPECT_NEAR(Duration("second.mp4"), 1.0, 0.1);
}

}  // namespace
