// The environment every test program runs in. Fixtures find the module and the tools through
// MURAVEL_BIN_DIR, and the tool dialect cache must land in the build, never in the user's cache;
// both must be paths the test program itself takes for absolute (under Wine: with a drive).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

fs::path Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? fs::path(value) : fs::path();
}

TEST(TestEnvironment, DirectoriesAreAbsolutePathsIntoTheBuild) {
    const fs::path bin = Variable("MURAVEL_BIN_DIR");
    const struct {
        const char* variable;
        fs::path value;
    } cases[] = {
        {"MURAVEL_BIN_DIR", bin},
        {"XDG_CACHE_HOME", Variable("XDG_CACHE_HOME")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable);
        ASSERT_FALSE(c.value.empty()) << c.variable << " is not set";
        EXPECT_TRUE(c.value.is_absolute()) << c.value;
        EXPECT_EQ(c.value.parent_path(), bin.parent_path()) << c.value;
    }
    EXPECT_TRUE(fs::is_regular_file(bin / MURAVEL_MODULE_FILE_NAME)) << bin;
}

#ifdef _WIN32
// The Windows build copies FFmpeg's DLLs and the tools the roads run beside the module.
TEST(TestEnvironment, WindowsRuntimeSitsBesideTheModule) {
    const fs::path bin = Variable("MURAVEL_BIN_DIR");
    for (const char* file :
         {"ffmpeg.exe", "ffprobe.exe", "lame.exe", "avformat-59.dll", "avcodec-59.dll",
          "avutil-57.dll", "swscale-6.dll", "swresample-4.dll"})
        EXPECT_TRUE(fs::is_regular_file(bin / file)) << file;
}
#endif

}  // namespace
