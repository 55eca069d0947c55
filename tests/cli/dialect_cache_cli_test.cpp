// `muravel convert` run twice asks the converter tool for its version once: the second process
// reads the dialect cache. Turned off, the cache is neither read nor written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "media_fixtures.h"

namespace fs = std::filesystem;
using fixtures::Quoted;

namespace {

class DialectCacheCliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() /
                ("muravel-cli-cache-" + std::to_string(std::random_device{}()));
        fs::create_directories(m_dir / "tmp");
        fs::create_directories(m_dir / "tools");
        std::string ffmpeg = fixtures::ToolPath("ffmpeg").string();
        while (!ffmpeg.empty() && (ffmpeg.back() == '\n' || ffmpeg.back() == '\r'))
            ffmpeg.pop_back();
        ASSERT_FALSE(ffmpeg.empty());
        // The real tool, noting each version query first.
        const fs::path tool = m_dir / "tools" / "ffmpeg";
        std::ofstream(tool) << "#!/bin/sh\n[ \"$1\" = -version ] && echo asked >> "
                            << Quoted(m_dir / "asked.txt") << "\nexec " << Quoted(ffmpeg)
                            << " \"$@\"\n";
        fs::permissions(tool, fs::perms::owner_all);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    // Converts the clip to `name` with `environment` ("NAME=VALUE ..."); the exit status.
    int Convert(const std::string& environment, const std::string& name) {
        const fs::path clip = fixtures::Media(
            "cli_cache_clip.mp4",
            "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 -f lavfi -i "
            "sine=sample_rate=44100:duration=1 -c:v libx264 -preset ultrafast -c:a aac");
        int status = -1;
        const std::string text = fixtures::Run(
            "TMPDIR=" + Quoted(m_dir / "tmp") + " MURAVEL_TOOLS_DIR=" + Quoted(m_dir / "tools") +
                " " + environment + " " +
                Quoted(fs::path(std::getenv("MURAVEL_BIN_DIR")) / "muravel") + " convert " +
                Quoted(clip) + " " + Quoted(m_dir / name) + " --video mpeg4 --audio aac 2>&1",
            &status);
        EXPECT_EQ(status, 0) << text;
        return status;
    }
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
        return text.empty() ? -1 : std::stod(text);
    }
    fs::path m_dir;
};

TEST_F(DialectCacheCliTest, TheSecondConversionAsksTheToolNothing) {
    const std::string cache = "XDG_CACHE_HOME=" + Quoted(m_dir / "cache");
    ASSERT_EQ(Convert(cache, "first.mp4"), 0);
    EXPECT_EQ(TimesAsked(), 1);
    EXPECT_TRUE(fs::is_regular_file(m_dir / "cache" / "muravel" / "tool-dialects"));
    ASSERT_EQ(Convert(cache, "second.mp4"), 0);
    EXPECT_EQ(TimesAsked(), 1);
    EXPECT_NEAR(Duration("first.mp4"), 1.0, 0.1);
    EXPECT_NEAR(Duration("second.mp4"), 1.0, 0.1);
}

TEST_F(DialectCacheCliTest, TurnedOffEveryConversionAsksAndNothingIsWritten) {
    const std::string off = "XDG_CACHE_HOME=" + Quoted(m_dir / "cache") + " MURAVEL_NO_CACHE=1";
    ASSERT_EQ(Convert(off, "first.mp4"), 0);
    ASSERT_EQ(Convert(off, "second.mp4"), 0);
    EXPECT_EQ(TimesAsked(), 2);
    EXPECT_FALSE(fs::exists(m_dir / "cache"));
    EXPECT_NEAR(Duration("second.mp4"), 1.0, 0.1);
}

}  // namespace
