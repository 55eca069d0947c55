#include "platform/dynamic_library.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "platform/scratch.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

const fs::path kTestLibDir = PLATFORM_TEST_LIB_DIR;
const std::string kTestLibName = fs::path(PLATFORM_TEST_LIB_FILE).filename().string();
// A library of the system's, on its search path, that exports cos().
#ifdef _WIN32
constexpr const char* kSystemLibrary = "msvcrt.dll";
#else
constexpr const char* kSystemLibrary = "libm.so.6";
#endif

class DynamicLibraryTest : public ::testing::Test {
  protected:
    void TearDown() override { SetLibrarySearchDirectory({}); }
};

TEST_F(DynamicLibraryTest, LoadsASystemLibraryByBareName) {
    std::string error;
    const auto library = DynamicLibrary::Load(kSystemLibrary, &error);
    ASSERT_TRUE(library) << error;
    const auto cosine = library->Lookup<double(double)>("cos");
    ASSERT_NE(cosine, nullptr);
    EXPECT_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(library->Symbol("muravel_no_such_symbol"), nullptr);

    // The file the loader found along its path, not the name it was given.
    const fs::path& file = library->FilePath();
    EXPECT_TRUE(file.is_absolute()) << file;
    EXPECT_EQ(file.filename(), kSystemLibrary);
    EXPECT_TRUE(IsRegularFile(file)) << file;
}

TEST_F(DynamicLibraryTest, FindsABareNameInTheSearchDirectory) {
    EXPECT_EQ(SharedLibraryFileName("platform_test_lib"), kTestLibName);

    std::string error;
    EXPECT_FALSE(DynamicLibrary::Load(kTestLibName, &error)) << "not on the system path";
    EXPECT_NE(error.find(kTestLibName), std::string::npos) << error;

    SetLibrarySearchDirectory(kTestLibDir);
    EXPECT_EQ(LibrarySearchDirectory(), kTestLibDir);
    const auto library = DynamicLibrary::Load(kTestLibName, &error);
    ASSERT_TRUE(library) << error;
    EXPECT_EQ(library->FilePath(), fs::canonical(kTestLibDir / kTestLibName));
    const auto answer = library->Lookup<int()>("platform_test_lib_answer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);

    // The platform code inside the library names the library, not the program that loaded it.
    const auto modulePath =
        library->Lookup<std::size_t(char*, std::size_t)>("platform_test_lib_module_path");
    ASSERT_NE(modulePath, nullptr);
    char buffer[4096];
    ASSERT_LT(modulePath(buffer, sizeof buffer), sizeof buffer);
    EXPECT_EQ(fs::path(buffer), library->FilePath());
}

TEST_F(DynamicLibraryTest, SearchDirectoryFallsBackToTheSystemPath) {
    SetLibrarySearchDirectory(kTestLibDir);
    std::string error;
    EXPECT_TRUE(DynamicLibrary::Load(kSystemLibrary, &error)) << error;
}

TEST_F(DynamicLibraryTest, LoadsByFullPathWithoutSearchDirectory) {
    std::string error;
    const auto library = DynamicLibrary::Load(kTestLibDir / kTestLibName, &error);
    ASSERT_TRUE(library) << error;
    EXPECT_EQ(library->FilePath(), fs::canonical(kTestLibDir / kTestLibName));
}

TEST_F(DynamicLibraryTest, FailuresCarryTheLoadersReason) {
    platform_test::ScratchDir dir;
    const fs::path notALibrary = dir.Path() / "libfake.so";
    platform_test::WriteAll(notALibrary, "this is text, not an ELF image\n");

    for (const fs::path& path : {fs::path("libmuravel_does_not_exist.so"),
                                 dir.Path() / "libabsent.so", notALibrary, fs::path()}) {
        SCOPED_TRACE(path.string());
        std::string error;
        EXPECT_EQ(DynamicLibrary::Load(path, &error), nullptr);
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(DynamicLibrary::Load(path), nullptr);  // no error wanted
    }
}

}  // namespace
}  // namespace platform
