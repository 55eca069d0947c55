/*
 * Exercises the file helpers on real files, with each test that needs a directory making its own
 * scratch one. The helpers report failure through their result, false or an empty optional, and
 * several also fill an error_code that the caller may leave out. The tests check the state of the
 * disk after a failure as well as after a success. The temporary directory is steered through
 * environment variables, and JoinPath is tested on text alone.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>

#include "platform/scratch.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using platform_test::ReadAll;
using platform_test::ScopedEnv;
using platform_test::ScratchDir;
using platform_test::WriteAll;

// At most three characters of the prefix are used: "orvlonger" gives "orv", while "ab" and the
// empty prefix stay as they are. With process id 1234 a name could be "orv1234-567-0A1F.tmp"; the
// last group is four hexadecimal digits in upper case.
TEST(UniqueTempFileTest, CreatesAnEmptyFileNamedFromThePrefix) {
    ScratchDir dir;
    struct Case {
        std::string_view prefix;
        std::string head;
    };
    for (const Case& c :
         {Case{"ORV", "ORV"}, Case{"orvlonger", "orv"}, Case{"ab", "ab"}, Case{"", ""}}) {
        SCOPED_TRACE(std::string(c.prefix));
        const std::optional<fs::path> file = CreateUniqueTempFile(dir.Path(), c.prefix);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->parent_path(), dir.Path());
        // The owner is this process: its id, then its start time.
        EXPECT_TRUE(
            std::regex_match(file->filename().string(),
                             std::regex(c.head + std::to_string(platform_test::OwnProcessId()) +
                                        "-[0-9]+-[0-9A-F]{4}\\.tmp")))
            << *file;
        EXPECT_TRUE(IsRegularFile(*file));
        EXPECT_EQ(FileSize(*file), 0u);
    }
}

TEST(UniqueTempFileTest, ManyCallsGiveDistinctFiles) {
    ScratchDir dir;
    std::set<fs::path> names;
    constexpr int kCount = 2000;
    for (int i = 0; i < kCount; ++i) {
        const std::optional<fs::path> file = CreateUniqueTempFile(dir.Path(), "orv");
        ASSERT_TRUE(file) << "call " << i;
        names.insert(*file);
    }
    // The set drops duplicates, so 2000 entries mean that no name was given twice; the directory
    // count then shows that each file was really created and still exists.
    EXPECT_EQ(names.size(), static_cast<std::size_t>(kCount));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), kCount);
}

// The missing directory is not created on the way; the caller gets an empty optional.
TEST(UniqueTempFileTest, MissingDirectoryGivesNothing) {
    ScratchDir dir;
    EXPECT_EQ(CreateUniqueTempFile(dir.Path() / "absent", "ORV"), std::nullopt);
}

#ifdef _WIN32
// The system's own rule: TMP first, then TEMP; without the separator it ends with.
TEST(TempDirectoryTest, FollowsTmp) {
    ScratchDir dir;
    ScopedEnv tmp("TMP", dir.Path().string().c_str());
    // Compared as files, not as text, because Windows can spell one directory in several ways,
    // such as with short names.
    EXPECT_TRUE(fs::equivalent(TempDirectory(), dir.Path())) << TempDirectory();
    const std::wstring text = TempDirectory().native();
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.back(), L'\\');
}
#else
// The value of TMPDIR is returned as it stands, without a need for the directory to exist. The
// inner block ends the first override before the second, which removes the variable, begins.
TEST(TempDirectoryTest, FollowsTmpdir) {
    {
        ScopedEnv env("TMPDIR", "/var/somewhere");
        EXPECT_EQ(TempDirectory(), fs::path("/var/somewhere"));
    }
    ScopedEnv env("TMPDIR", nullptr);
    EXPECT_EQ(TempDirectory(), fs::path("/tmp"));
}
#endif

TEST(FilesTest, SizeAndKind) {
    ScratchDir dir;
    const fs::path file = dir.Path() / "five";
    WriteAll(file, "12345");
    EXPECT_EQ(FileSize(file), 5u);
    EXPECT_TRUE(IsRegularFile(file));
    EXPECT_FALSE(IsDirectory(file));
    EXPECT_TRUE(IsDirectory(dir.Path()));
    EXPECT_FALSE(IsRegularFile(dir.Path()));
    // An absent file has no size at all, which differs from the size 0 of an empty one.
    EXPECT_EQ(FileSize(dir.Path() / "absent"), std::nullopt);
    EXPECT_FALSE(IsRegularFile(dir.Path() / "absent"));
    EXPECT_FALSE(IsDirectory(dir.Path() / "absent"));
}

TEST(FilesTest, MoveReplacesTheTarget) {
    ScratchDir dir;
    const fs::path from = dir.Path() / "from";
    const fs::path to = dir.Path() / "to";
    WriteAll(from, "new");
    WriteAll(to, "old contents");
    std::error_code error;
    EXPECT_TRUE(MoveFile(from, to, &error)) << error.message();
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(ReadAll(to), "new");

    // The first move took the source away, so this one must fail, and without harming the target
    // that is already there.
    EXPECT_FALSE(MoveFile(from, to, &error));
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
    EXPECT_EQ(ReadAll(to), "new");
}

#ifndef _WIN32  // /dev/shm
// A plain rename cannot cross file systems, so a move between them has to copy the data and then
// remove the source.
TEST(FilesTest, MoveAcrossFileSystems) {
    // /dev/shm is a tmpfs of its own on most systems; where it is the same file system as the
    // scratch directory this still checks an ordinary move.
    if (!IsDirectory("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
    ScratchDir dir;
    const fs::path from = dir.Path() / "payload";
    // The directory is shared by the whole system, so the name borrows that of the scratch
    // directory to avoid a clash.
    const fs::path to = fs::path("/dev/shm") / ("muravel-move-" + dir.Path().filename().string());
    WriteAll(from, std::string(100000, 'x'));
    std::error_code error;
    ASSERT_TRUE(MoveFile(from, to, &error)) << error.message();
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(FileSize(to), 100000u);
    // The target lies outside the scratch directory and has to be deleted by the test itself.
    EXPECT_TRUE(DeleteFile(to));
}
#endif

TEST(FilesTest, CopyOverwritesAndKeepsTheSource) {
    ScratchDir dir;
    const fs::path from = dir.Path() / "from";
    const fs::path to = dir.Path() / "to";
    WriteAll(from, "copy me");
    // The old text has 29 characters and the new one 7, so a copy that did not truncate the target
    // would leave a tail behind.
    WriteAll(to, "something longer that must go");
    EXPECT_TRUE(CopyFile(from, to));
    EXPECT_EQ(ReadAll(to), "copy me");
    EXPECT_EQ(ReadAll(from), "copy me");

    std::error_code error;
    EXPECT_FALSE(CopyFile(dir.Path() / "absent", to, &error));
    EXPECT_TRUE(error);
}

TEST(FilesTest, DeleteRemovesFilesOnly) {
    ScratchDir dir;
    const fs::path file = dir.Path() / "doomed";
    WriteAll(file, "x");
    std::error_code error;
    EXPECT_TRUE(DeleteFile(file, &error));
    EXPECT_FALSE(error);
    EXPECT_FALSE(fs::exists(file));

    // A missing file is an error here, unlike with std::filesystem::remove, which returns false
    // and leaves the error clear.
    EXPECT_FALSE(DeleteFile(file, &error));
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);

    const fs::path sub = dir.Path() / "sub";
    fs::create_directory(sub);
    // The directory is empty, so a plain fs::remove would delete it; DeleteFile must refuse.
    EXPECT_FALSE(DeleteFile(sub, &error));
    EXPECT_TRUE(IsDirectory(sub));
}

TEST(FilesTest, CreateDirectoriesMakesParents) {
    ScratchDir dir;
    const fs::path deep = dir.Path() / "a" / "b" / "c";
    EXPECT_TRUE(CreateDirectories(deep));
    EXPECT_TRUE(IsDirectory(deep));
    // True means that the directory exists afterwards, whereas std::filesystem::create_directories
    // returns false when it made nothing.
    EXPECT_TRUE(CreateDirectories(deep));  // already there

    const fs::path file = dir.Path() / "file";
    WriteAll(file, "x");
    std::error_code error;
    // A file in the place of the directory, or of one of its parents, is a failure.
    EXPECT_FALSE(CreateDirectories(file, &error));
    EXPECT_TRUE(error);
    EXPECT_FALSE(CreateDirectories(file / "below", &error));
}

TEST(FilesTest, JoinPathPutsExactlyOneSeparator) {
    // '%' stands for the platform's separator, the one JoinPath puts in.
    struct Case {
        std::string_view directory, name, joined;
    };
    // All separators at the seam become one: "/a//" and "//c" give "/a%c". An empty directory
    // leaves the name untouched, even "/c", while an empty name still gets the separator, as in
    // "dir%".
    for (const Case& c : {Case{"/a/b", "c.wav", "/a/b%c.wav"}, Case{"/a/b/", "c", "/a/b%c"},
                          Case{"/a//", "//c", "/a%c"}, Case{"", "c", "c"}, Case{"", "/c", "/c"},
                          Case{"/", "c", "%c"}, Case{"dir", "", "dir%"}}) {
        std::string joined(c.joined);
        std::replace(joined.begin(), joined.end(), '%', kPathSeparator);
        EXPECT_EQ(JoinPath(c.directory, c.name), joined) << c.directory << " + " << c.name;
    }
#ifdef _WIN32
    // Windows takes either separator at the seam.
    for (const Case& c : {Case{"C:\\a\\", "c", "C:\\a\\c"}, Case{"C:/a/", "\\c", "C:/a\\c"},
                          Case{"\\\\host\\share\\", "/x.dll", "\\\\host\\share\\x.dll"}}) {
        EXPECT_EQ(JoinPath(c.directory, c.name), c.joined) << c.directory << " + " << c.name;
    }
#endif
}

}  // namespace
}  // namespace platform
