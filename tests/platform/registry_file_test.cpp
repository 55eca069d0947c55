/*
 * Exercises Registry against real files inside a scratch directory. A write goes through
 * WriteString or Update, which load the file into a RegistryTree, change it and store it again;
 * the tests then read back through the same or a second Registry, or compare the raw bytes. The
 * error tests check that the returned status tells the causes apart, that LastErrorText says
 * something useful and that the files already there keep their bytes. The last tests set
 * environment variables for a scope and check which path Registry::Default picks from them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "platform/registry.h"
#include "platform/scratch.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using platform_test::ReadAll;
using platform_test::ScopedEnv;
using platform_test::ScratchDir;
using platform_test::WriteAll;

constexpr RegistryRoot kHklm = RegistryRoot::LocalMachine;
// Ends in a separator on purpose: paths ignore outer separators, so this names the same key as the
// form without it that the first test reads.
constexpr wchar_t kTarnwick[] = L"SOFTWARE\\Tarnwick\\";

TEST(RegistryFileTest, WrittenStringsReadBackThroughAFreshObject) {
    ScratchDir dir;
    // Neither parent directory exists yet, so the first write has to create both.
    const fs::path file = dir.Path() / "missing" / "parents" / "registry";
    Registry registry(file);
    // Mixes what a line-based, quoted text form must escape (backslash, quotes, newline) with
    // non-ASCII text; the last character lies outside the 16-bit range and takes two units where
    // wchar_t is 16 bits wide.
    const std::wstring tricky = L"C:\\Shared \"dir\"\nnext line é 🎵";
    ASSERT_EQ(registry.WriteString(kHklm, kTarnwick, L"SharedDir", tricky), RegistryStatus::Ok)
        << registry.LastErrorText();
    ASSERT_EQ(registry.WriteString(RegistryRoot::CurrentUser, L"A", L"", L"default"),
              RegistryStatus::Ok);

    std::wstring value;
    // A second object has nothing in memory from the writer, so what it returns must have come
    // from the file.
    const Registry reader(file);
    ASSERT_EQ(reader.ReadString(kHklm, L"software\\tarnwick", L"shareddir", value),
              RegistryStatus::Ok);
    EXPECT_EQ(value, tricky);
    ASSERT_EQ(reader.ReadString(RegistryRoot::CurrentUser, L"a", L"", value), RegistryStatus::Ok);
    EXPECT_EQ(value, L"default");

    // Only the registry and its lock file are left behind.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no specified order, so the names are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"registry", "registry.lock"}));
}

TEST(RegistryFileTest, ReadStringStatuses) {
    ScratchDir dir;
    Registry registry(dir.Path() / "registry");
    // A marker: the lookups below all fail, and the last check shows that none of them wrote to
    // the output argument.
    std::wstring value = L"untouched";
    EXPECT_EQ(registry.ReadString(kHklm, kTarnwick, L"SharedDir", value), RegistryStatus::NotFound)
        << "a missing file is an empty registry";
    EXPECT_FALSE(fs::exists(registry.File())) << "reading creates nothing";

    // WriteString stores text, so the number is put in through Update.
    const RegistryStatus written = registry.Update([](RegistryTree& tree) {
        tree.SetValue(kHklm, kTarnwick, L"Number", std::uint32_t{5});
        return RegistryStatus::Ok;
    });
    ASSERT_EQ(written, RegistryStatus::Ok);
    EXPECT_EQ(registry.ReadString(kHklm, kTarnwick, L"SharedDir", value), RegistryStatus::NotFound);
    EXPECT_EQ(registry.ReadString(kHklm, L"SOFTWARE\\Other", L"Number", value),
              RegistryStatus::NotFound);
    // The value exists but is a number, which is told apart from a name that is not there.
    EXPECT_EQ(registry.ReadString(kHklm, kTarnwick, L"Number", value),
              RegistryStatus::InvalidArgument);
    EXPECT_EQ(value, L"untouched");
}

TEST(RegistryFileTest, AFailedChangeWritesNothing) {
    ScratchDir dir;
    Registry registry(dir.Path() / "registry");
    ASSERT_EQ(registry.WriteString(kHklm, kTarnwick, L"SharedDir", L"/keep"), RegistryStatus::Ok);
    const std::string before = ReadAll(registry.File());

    // The callback really changes the tree before it fails, so unchanged bytes show that its
    // status decides whether the tree is stored.
    const RegistryStatus status = registry.Update([](RegistryTree& tree) {
        tree.DeleteTree(kHklm, L"SOFTWARE");
        return RegistryStatus::AccessDenied;
    });
    EXPECT_EQ(status, RegistryStatus::AccessDenied);
    EXPECT_EQ(ReadAll(registry.File()), before);
}

TEST(RegistryFileTest, AMalformedFileIsReportedAndLeftAlone) {
    ScratchDir dir;
    const fs::path file = dir.Path() / "registry";
    const std::string garbage = "[HKEY_LOCAL_MACHINE\\SOFTWARE]\n\"ok\"=\"fine\"\nnot a registry\n";
    WriteAll(file, garbage);

    Registry registry(file);
    EXPECT_EQ(registry.WriteString(kHklm, kTarnwick, L"SharedDir", L"/x"),
              RegistryStatus::Malformed);
    EXPECT_NE(registry.LastErrorText().find("line 3"), std::string::npos)
        << registry.LastErrorText();
    EXPECT_NE(registry.LastErrorText().find(file.string()), std::string::npos);
    // Shows that Update does not hand the callback a tree when the file cannot be parsed; a change
    // made to such a tree could replace the file's contents.
    bool ran = false;
    const RegistryStatus status = registry.Update([&](RegistryTree&) {
        ran = true;
        return RegistryStatus::Ok;
    });
    EXPECT_EQ(status, RegistryStatus::Malformed);
    EXPECT_FALSE(ran);

    std::wstring value;
    const Registry reader(file);
    // The value asked for stands on a good line before the bad one, yet the read fails as a whole
    // instead of returning part of the file.
    EXPECT_EQ(reader.ReadString(kHklm, L"SOFTWARE", L"ok", value), RegistryStatus::Malformed);
    EXPECT_FALSE(reader.LastErrorText().empty());
    EXPECT_EQ(ReadAll(file), garbage);
}

#ifndef _WIN32  // POSIX permissions
TEST(RegistryFileTest, UnwritableDirectoryIsAccessDenied) {
    ScratchDir dir;
    const fs::path locked = dir.Path() / "locked";
    fs::create_directory(locked);
    // Without the write bit the directory can still be listed and entered, but no file can be
    // created in it.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    // Some users, such as root, bypass permission bits. If the probe file opens, the test cannot
    // provoke the error and is skipped.
    if (std::ofstream(locked / "probe")) {
        fs::permissions(locked, fs::perms::owner_all);
        GTEST_SKIP() << "permissions are not enforced for this user";
    }
    Registry registry(locked / "registry");
    EXPECT_EQ(registry.WriteString(kHklm, kTarnwick, L"SharedDir", L"/x"),
              RegistryStatus::AccessDenied);
    EXPECT_FALSE(registry.LastErrorText().empty());
    // Restores the write bit before ScratchDir cleans up. The checks above are EXPECTs, so this
    // line is reached even when they fail.
    fs::permissions(locked, fs::perms::owner_all);
}
#endif

TEST(RegistryFileTest, AFileInPlaceOfTheDirectoryIsAnIoError) {
    ScratchDir dir;
    WriteAll(dir.Path() / "plain", "x");
    Registry registry(dir.Path() / "plain" / "registry");
    EXPECT_EQ(registry.WriteString(kHklm, kTarnwick, L"SharedDir", L"/x"), RegistryStatus::IoError);
    EXPECT_NE(registry.LastErrorText().find("plain"), std::string::npos)
        << registry.LastErrorText();
    std::wstring value;
    // A path that runs through a plain file is an error for reading too, unlike a missing file,
    // which reads as NotFound.
    EXPECT_EQ(registry.ReadString(kHklm, kTarnwick, L"SharedDir", value), RegistryStatus::IoError);
    EXPECT_EQ(ReadAll(dir.Path() / "plain"), "x");
}

#ifdef _WIN32
// Without $MURAVEL_REGISTRY the system's own registry (an empty path) is the default.
TEST(RegistryFileTest, DefaultLocation) {
    {
        ScopedEnv file("MURAVEL_REGISTRY", "C:\\muravel\\registry");
        EXPECT_EQ(Registry::Default().File(), fs::path("C:\\muravel\\registry"));
    }
    // A null value removes the variable, even if it was set outside the test.
    ScopedEnv noFile("MURAVEL_REGISTRY", nullptr);
    EXPECT_EQ(Registry::Default().File(), fs::path());
}
#else
TEST(RegistryFileTest, DefaultLocation) {
    {
        ScopedEnv file("MURAVEL_REGISTRY", "/etc/muravel-registry");
        EXPECT_EQ(Registry::Default().File(), fs::path("/etc/muravel-registry"));
    }
    // Stays unset to the end of the test so that the later choices show: first $XDG_CONFIG_HOME,
    // then .config under $HOME.
    ScopedEnv noFile("MURAVEL_REGISTRY", nullptr);
    {
        ScopedEnv config("XDG_CONFIG_HOME", "/home/u/cfg");
        EXPECT_EQ(Registry::Default().File(), fs::path("/home/u/cfg/muravel/registry"));
    }
    ScopedEnv noConfig("XDG_CONFIG_HOME", nullptr);
    ScopedEnv home("HOME", "/home/v");
    EXPECT_EQ(Registry::Default().File(), fs::path("/home/v/.config/muravel/registry"));
}
#endif

}  // namespace
}  // namespace platform
