/*
 * Checks the paths the platform code reports for its own module, for the running program and for
 * the common files directory.
 */
#include "platform/module_path.h"

#include <gtest/gtest.h>

#include "platform/scratch.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(ModulePathTest, InAProgramTheModuleIsTheProgram) {
    // ModuleFilePath is compared as returned, so it must already have its links resolved; the
    // host's path is resolved by the test first.
    const fs::path program = fs::canonical(PLATFORM_TESTS_FILE);
    EXPECT_EQ(ModuleFilePath(), program);
    EXPECT_EQ(ModuleDirectory(), program.parent_path());
    EXPECT_EQ(fs::canonical(HostExecutablePath()), program);
}

TEST(ModulePathTest, CommonFilesDirectoryFollowsTheEnvironment) {
    {
        platform_test::ScopedEnv env("MURAVEL_COMMON_FILES", "/opt/common");
        EXPECT_EQ(CommonFilesDirectory(), fs::path("/opt/common"));
    }
    // Without the override, the platform's own default applies.
    platform_test::ScopedEnv env("MURAVEL_COMMON_FILES", nullptr);
#ifdef _WIN32
    // The system's folder for components shared by several products.
    platform_test::ScopedEnv common("CommonProgramFiles", "C:\\Program Files\\Common Files");
    EXPECT_EQ(CommonFilesDirectory(), fs::path("C:\\Program Files\\Common Files"));
#else
    EXPECT_EQ(CommonFilesDirectory(), fs::path("/usr/local/lib"));
#endif
}

}  // namespace
}  // namespace platform
