// The dialect cache on a stand-in tool that counts how often it is asked for its version: a
// second detection reads the cache instead, a changed tool is asked again, a cache file that is
// not ours or is damaged is ignored and written anew, and a cache turned off is never written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "conversion/converter_tool.h"
#include "conversion/tool_dialect_cache.h"
#include "platform/scratch.h"
#include "support/stand_in_tool.h"

namespace {

namespace fs = std::filesystem;
using conversion::ToolDialect;
using platform_test::ScopedEnv;

constexpr char kClassicLine[] = "ffmpeg version 0.6.1 Copyright (c) 2000-2010";
constexpr char kCurrentLine[] = "ffmpeg version 5.1.9 Copyright (c) 2000-2026";

std::string TextOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DialectCacheTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() /
                ("muravel-dialect-cache-" + std::to_string(std::random_device{}()));
        fs::create_directories(m_dir / "tools");
        InstallTool(kClassicLine);
        m_cacheHome.emplace("XDG_CACHE_HOME", (m_dir / "cache").string().c_str());
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(m_dir / "cache", fs::perms::owner_all, ignored);
        fs::remove_all(m_dir, ignored);
    }

    // A tool that notes each version query in asked.txt and answers with `versionLine`.
    void InstallTool(const std::string& versionLine) {
        m_tool = stand_in::Install(m_dir / "tools" / "ffmpeg",
                                   {stand_in::Line({"?first=-version", "append",
                                                    stand_in::Text(m_dir / "asked.txt"), "asked"}),
                                    stand_in::Line({"say", versionLine})});
    }
    fs::path Tool() const { return m_tool; }
    int TimesAsked() const {
        std::ifstream in(m_dir / "asked.txt");
        int count = 0;
        for (std::string line; std::getline(in, line);) ++count;
        return count;
    }
    fs::path CacheFile() const { return m_dir / "cache" / "muravel" / "tool-dialects"; }
    // One detection as a new process makes it: nothing remembered but the cache.
    ToolDialect Detect() {
        return conversion::DetectToolDialect(Tool(), conversion::DialectCacheFile());
    }

    fs::path m_dir;
    fs::path m_tool;
    ScopedEnv m_noCache{conversion::kNoCacheVariable, nullptr};
    std::optional<ScopedEnv> m_cacheHome;
};

TEST_F(DialectCacheTest, ASecondDetectionReadsTheCacheAndAsksTheToolNothing) {
    const struct {
        const char* versionLine;
        ToolDialect dialect;
    } cases[] = {{kClassicLine, ToolDialect::Classic}, {kCurrentLine, ToolDialect::Current}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.versionLine);
        fs::remove(m_dir / "asked.txt");
        fs::remove(CacheFile());
        InstallTool(c.versionLine);
        EXPECT_EQ(Detect(), c.dialect);
        EXPECT_EQ(TimesAsked(), 1);
        EXPECT_TRUE(fs::is_regular_file(CacheFile()));
        EXPECT_EQ(Detect(), c.dialect);
        EXPECT_EQ(Detect(), c.dialect);
        EXPECT_EQ(TimesAsked(), 1);
    }
    // Only the file itself is left in the cache directory: its staged copy was renamed.
    EXPECT_EQ(
        std::distance(fs::directory_iterator(CacheFile().parent_path()), fs::directory_iterator()),
        1);
}

TEST_F(DialectCacheTest, AChangedToolIsAskedAgain) {
    ASSERT_EQ(Detect(), ToolDialect::Classic);
    ASSERT_EQ(TimesAsked(), 1);

    // The same size, another modification time: asked again, same answer.
    fs::last_write_time(Tool(), fs::last_write_time(Tool()) + std::chrono::seconds(10));
    EXPECT_EQ(Detect(), ToolDialect::Classic);
    EXPECT_EQ(TimesAsked(), 2);

    // Another tool in the same place (another size): its own answer, then from the cache.
    const auto modified = fs::last_write_time(Tool());
    InstallTool(std::string(kCurrentLine) + " and a longer line");
    fs::last_write_time(Tool(), modified);
    EXPECT_EQ(Detect(), ToolDialect::Current);
    EXPECT_EQ(TimesAsked(), 3);
    EXPECT_EQ(Detect(), ToolDialect::Current);
    EXPECT_EQ(TimesAsked(), 3);
    // The entry of the old state was replaced, not kept beside the new one.
    const std::string text = TextOf(CacheFile());
    EXPECT_EQ(text.find("classic"), std::string::npos) << text;
}

TEST_F(DialectCacheTest, ACacheFileThatIsNotOursIsIgnoredAndWrittenAnew) {
    // What the right entry would say, with the tool answering "classic".
    const conversion::TToolStamp stamp = *conversion::StampOfTool(Tool());
    const std::string entry = "\t" + std::to_string(stamp.size) + "\t" +
                              std::to_string(stamp.modified) + "\t" + stamp.path;
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"bytes of no text", std::string("\x7f\x45\x4c\x46\x00\x01\xff\n", 8)},
        {"another header", "some other cache 1\ncurrent" + entry + "\n"},
        {"a line cut short", "muravel tool dialects 1\ncurrent" + entry},
        {"an unknown dialect", "muravel tool dialects 1\nmodern" + entry + "\n"},
        {"a size that is no number",
         "muravel tool dialects 1\ncurrent\tbig\t1\t" + stamp.path + "\n"},
        {"a stale entry", "muravel tool dialects 1\ncurrent\t" + std::to_string(stamp.size + 1) +
                              "\t" + std::to_string(stamp.modified) + "\t" + stamp.path + "\n"},
    };
    int asked = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(CacheFile().parent_path());
        std::ofstream(CacheFile(), std::ios::binary | std::ios::trunc) << c.text;
        EXPECT_EQ(Detect(), ToolDialect::Classic);
        EXPECT_EQ(TimesAsked(), ++asked);
        // Repaired: the next detection finds its entry.
        EXPECT_EQ(Detect(), ToolDialect::Classic);
        EXPECT_EQ(TimesAsked(), asked);
        EXPECT_EQ(TextOf(CacheFile()).rfind("muravel tool dialects 1\nclassic\t", 0), 0u);
    }
}

TEST_F(DialectCacheTest, ACacheThatCannotBeWrittenAsksTheToolEachTimeAndStillAnswers) {
    // The cache file's name taken by a directory.
    fs::create_directories(CacheFile());
    EXPECT_EQ(Detect(), ToolDialect::Classic);
    EXPECT_EQ(Detect(), ToolDialect::Classic);
    EXPECT_EQ(TimesAsked(), 2);
    EXPECT_TRUE(fs::is_directory(CacheFile()));
    EXPECT_TRUE(fs::is_empty(CacheFile()));
}

TEST_F(DialectCacheTest, WhereTheCacheLivesAndWhenItIsOff) {
    const std::string home = (m_dir / "home").string(), xdg = (m_dir / "cache").string(),
                      local = (m_dir / "local").string();
    const fs::path inHome = m_dir / "home" / ".cache" / "muravel" / "tool-dialects";
#if defined(_WIN32)
    // Where Windows keeps a user's caches comes before HOME there.
    const fs::path inLocal = m_dir / "local" / "muravel" / "tool-dialects";
#else
    const fs::path inLocal = inHome;
#endif
    fs::create_directories(home);
    using Text = std::optional<std::string>;
    const struct {
        const char* what;
        Text xdg, home, noCache, localAppData;
        std::optional<fs::path> file;
    } cases[] = {
        {"XDG_CACHE_HOME", xdg, home, {}, local, CacheFile()},
        {"a relative XDG_CACHE_HOME is not used", "relative/cache", home, {}, {}, inHome},
        {"HOME alone", {}, home, {}, {}, inHome},
        {"LOCALAPPDATA, which only Windows reads", {}, home, {}, local, inLocal},
        {"a relative LOCALAPPDATA is not used", {}, home, {}, "relative/local", inHome},
        {"neither", {}, {}, {}, {}, std::nullopt},
        {"turned off", xdg, home, "1", local, std::nullopt},
        {"turned off by any other word", {}, home, "yes", {}, std::nullopt},
        {"\"0\" leaves it on", xdg, home, "0", {}, CacheFile()},
    };
    const auto text = [](const Text& value) { return value ? value->c_str() : nullptr; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnv xdgEnv("XDG_CACHE_HOME", text(c.xdg));
        ScopedEnv homeEnv("HOME", text(c.home));
        ScopedEnv localEnv("LOCALAPPDATA", text(c.localAppData));
        ScopedEnv off(conversion::kNoCacheVariable, text(c.noCache));
        EXPECT_EQ(conversion::DialectCacheFile(), c.file);
    }
}

TEST_F(DialectCacheTest, TheCacheTurnedOffIsNeitherReadNorWritten) {
    ASSERT_EQ(Detect(), ToolDialect::Classic);  // an entry the cache holds
    const std::string before = TextOf(CacheFile());
    ScopedEnv off(conversion::kNoCacheVariable, "1");
    EXPECT_EQ(Detect(), ToolDialect::Classic);
    EXPECT_EQ(Detect(), ToolDialect::Classic);
    EXPECT_EQ(TimesAsked(), 3);
    EXPECT_EQ(TextOf(CacheFile()), before);
    fs::remove_all(m_dir / "cache");
    EXPECT_EQ(Detect(), ToolDialect::Classic);
    EXPECT_FALSE(fs::exists(m_dir / "cache"));
}

}  // namespace
