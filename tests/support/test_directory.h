// A scratch directory of the running test's own, under the temporary directory.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/process_identity.h"

namespace fixtures {

// `prefix`-<our process id>-<test name>, made empty: several checkouts may run the suite on one
// machine at once, and GoogleTest's random seed is the same (0) in all of them.
inline std::filesystem::path OwnTestDirectory(std::string_view prefix) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        (std::string(prefix) + "-" + std::to_string(platform::CurrentProcessIdentity().id) + "-" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace fixtures
