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

// A system library is taken from the system's own place only: a file of its name in the library
// search directory, the current directory or the program's is never loaded in its stead.
TEST_F(DynamicLibraryTest, ASystemLibraryComesFromTheSystemOnly) {
    std::string error;
    const auto system = DynamicLibrary::LoadSystem(kSystemLibrary, &error);
    ASSERT_TRUE(system) << error;
    EXPECT_EQ(system->FilePath().filename(), kSystemLibrary);
    const auto cosine = system->Lookup<double(double)>("cos");
    ASSERT_NE(cosine, nullptr);
    EXPECT_EQ(cosine(0.0), 1.0);

    // Our own library under a name of its own, in the search directory and the current one: the
    // ordinary load finds it there, the system load does not.
    platform_test::ScratchDir dir;
    const std::string planted = SharedLibraryFileName("muravel_planted_driver");
    fs::copy_file(kTestLibDir / kTestLibName, dir.Path() / planted);
    SetLibrarySearchDirectory(dir.Path());
    const fs::path before = fs::current_path();
    fs::current_path(dir.Path());
    const auto fromSystem = DynamicLibrary::LoadSystem(planted, &error);
    EXPECT_FALSE(fromSystem) << "a system load took " << fromSystem->FilePath();
    EXPECT_NE(error.find(planted), std::string::npos) << error;
    // Nor once the planted one is loaded: a module of that name is not taken for the system's.
    const auto ordinary = DynamicLibrary::Load(planted, &error);
    EXPECT_TRUE(ordinary) << "the ordinary load takes the search directory";
    const auto again = DynamicLibrary::LoadSystem(planted, &error);
    fs::current_path(before);
    EXPECT_FALSE(again) << "a system load took " << again->FilePath();
}

TEST_F(DynamicLibraryTest, ASystemLoadRefusesAnythingButABareName) {
    const fs::path refused[] = {
        fs::path(),
        kTestLibDir / kTestLibName,
        fs::path("..") / kTestLibName,
        fs::path("sub") / kSystemLibrary,
    };
    for (const fs::path& name : refused) {
        SCOPED_TRACE(name.string());
        std::string error;
        EXPECT_EQ(DynamicLibrary::LoadSystem(name, &error), nullptr);
        EXPECT_NE(error.find("bare library file name"), std::string::npos) << error;
    }
    std::string error;
    EXPECT_EQ(DynamicLibrary::LoadSystem("muravel_no_such_system_library.dll", &error), nullptr);
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace platform
