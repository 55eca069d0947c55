// The Win32 implementations the other platform tests reach only in part: the console queries and
// stop requests in a child program with a console of its own or none, the file kinds, paths
// longer than MAX_PATH, and narrow text in the system's code page.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dynamic_library.h"
#include "platform/files.h"
#include "platform/module_path.h"
#include "platform/scratch.h"
#include "platform/text.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

const fs::path kChild = PLATFORM_TEST_CHILD;

struct TChildRun {
    DWORD exitCode = 0;
    std::string output;  // standard output and standard error
};

// Runs the child program with `arguments` and the creation flags given (a console of its own or
// none), its output into a pipe, until it ends.
TChildRun RunChild(const fs::path& program, const std::wstring& arguments, DWORD creationFlags) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    EXPECT_TRUE(::CreatePipe(&readEnd, &writeEnd, &inherit, 0));
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    HANDLE input = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                 OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    startup.hStdInput = input;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    std::wstring commandLine =
        L"\"" + fs::path(program).make_preferred().native() + L"\" " + arguments;
    PROCESS_INFORMATION process{};
    const BOOL started = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                                          creationFlags, nullptr, nullptr, &startup, &process);
    const DWORD startError = ::GetLastError();
    ::CloseHandle(writeEnd);
    ::CloseHandle(input);
    TChildRun run;
    if (!started) {
        ADD_FAILURE() << "the child did not start: " << startError;
        ::CloseHandle(readEnd);
        return run;
    }
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
        run.output.append(buffer, got);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::GetExitCodeProcess(process.hProcess, &run.exitCode);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
    ::CloseHandle(readEnd);
    return run;
}

// Standard output and error that are pipes are no terminal, in a console or without one, and the
// width is then the caller's fallback. (Wine's console without a display answers no console
// query, so the console's own screen buffer is not among the cases.)
TEST(Win32ConsoleTest, PipesAreNoTerminal) {
    const struct {
        const char* name;
        DWORD flags;
    } cases[] = {
        {"in a console of its own", CREATE_NEW_CONSOLE},
        {"without a console", DETACHED_PROCESS},
        {"with a console and no window", CREATE_NO_WINDOW},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TChildRun run = RunChild(kChild, L"console", c.flags);
        EXPECT_EQ(run.exitCode, 0u) << run.output;
        EXPECT_EQ(run.output, "out=0 err=0 columns=-1\n");
    }
}

// Ctrl-C to the program's own group: inside the scope it is a request the program reads and
// survives; once the scope has ended the system's handling ends the program again.
TEST(Win32StopRequestTest, CtrlCIsARequestInsideTheScopeOnly) {
    const TChildRun inScope = RunChild(kChild, L"stop-request scope", CREATE_NEW_CONSOLE);
    EXPECT_EQ(inScope.exitCode, 0u) << inScope.output;
    EXPECT_EQ(inScope.output, "requested\n");

    // Ended before it could say anything (with the code of Ctrl-C on Windows, 0 under Wine).
    const TChildRun afterScope = RunChild(kChild, L"stop-request after-scope", CREATE_NEW_CONSOLE);
    EXPECT_EQ(afterScope.output, "");
    EXPECT_TRUE(afterScope.exitCode == static_cast<DWORD>(STATUS_CONTROL_C_EXIT) ||
                afterScope.exitCode == 0)
        << afterScope.exitCode;
}

// A directory chain whose full name is longer than MAX_PATH.
fs::path DeepDirectory(const fs::path& root) {
    fs::path deep = root;
    while (deep.native().size() <= MAX_PATH + 20) deep /= std::wstring(40, L'd');
    fs::create_directories(deep);
    return deep;
}

TEST(Win32FilesTest, KindsOfWhatANameReaches) {
    platform_test::ScratchDir dir;
    platform_test::WriteAll(dir.Path() / "file.txt", "x");
    const fs::path deep = DeepDirectory(dir.Path());
    platform_test::WriteAll(deep / "deep.txt", "deep");
    const struct {
        const char* name;
        fs::path path;
        TFileKind kind;
    } cases[] = {
        {"file", dir.Path() / "file.txt", TFileKind::kRegular},
        {"directory", dir.Path(), TFileKind::kDirectory},
        {"missing file", dir.Path() / "absent.txt", TFileKind::kMissing},
        {"missing directory on the way", dir.Path() / "absent" / "file.txt", TFileKind::kMissing},
        {"a file on the way", dir.Path() / "file.txt" / "below", TFileKind::kMissing},
        {"missing drive", fs::path(L"Q:\\muravel\\absent"), TFileKind::kMissing},
        {"device", fs::path(L"NUL"), TFileKind::kSpecial},
        {"name part too long", dir.Path() / std::wstring(300, L'n'), TFileKind::kBadName},
        {"file beyond MAX_PATH", deep / "deep.txt", TFileKind::kRegular},
        {"directory beyond MAX_PATH", deep, TFileKind::kDirectory},
        {"missing beyond MAX_PATH", deep / "absent.txt", TFileKind::kMissing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileKind(c.path), c.kind) << c.path;
    }
    EXPECT_TRUE(IsReadable(deep / "deep.txt"));
    EXPECT_FALSE(IsReadable(deep / "absent.txt"));
    EXPECT_TRUE(IsWritableDirectory(deep));
    EXPECT_FALSE(IsWritableDirectory(deep / "deep.txt"));
    EXPECT_TRUE(IsSameFile(deep / "deep.txt", deep / "." / "deep.txt"));
    EXPECT_EQ(FileSize(deep / "deep.txt"), 4u);
}

// A library that lives deeper than MAX_PATH loads by its full name and knows its own path whole
// (the module path grows its buffer until the name fits).
TEST(Win32LongPathTest, ALibraryBeyondMaxPathKnowsItsPath) {
    platform_test::ScratchDir dir;
    const fs::path deep = DeepDirectory(dir.Path());
    const fs::path library = deep / fs::path(PLATFORM_TEST_LIB_FILE).filename();
    fs::copy_file(PLATFORM_TEST_LIB_FILE, library);
    std::string error;
    const auto loaded = DynamicLibrary::Load(library, &error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(loaded->FilePath(), library);
    const auto modulePath =
        loaded->Lookup<std::size_t(char*, std::size_t)>("platform_test_lib_module_path");
    ASSERT_NE(modulePath, nullptr);
    char buffer[4096];
    ASSERT_LT(modulePath(buffer, sizeof buffer), sizeof buffer);
    EXPECT_EQ(fs::path(buffer), library);
}

// TMP longer than the system's temporary-path call takes still gives a directory that exists.
TEST(Win32LongPathTest, ATemporaryDirectoryBeyondMaxPathGivesOneThatExists) {
    platform_test::ScratchDir dir;
    const fs::path deep = DeepDirectory(dir.Path());
    platform_test::ScopedEnv tmp("TMP", platform::WideToUtf8Lossy(deep.native()).c_str());
    platform_test::ScopedEnv temp("TEMP", platform::WideToUtf8Lossy(deep.native()).c_str());
    const fs::path directory = TempDirectory();
    EXPECT_TRUE(IsDirectory(directory)) << directory;
    const std::optional<fs::path> file = CreateUniqueTempFile(directory, "ORV");
    ASSERT_TRUE(file) << directory;
    EXPECT_TRUE(fs::remove(*file));
}

// Narrow text from the C runtime and older programs is in the system's code page, not UTF-8.
TEST(Win32TextTest, NarrowTextIsReadInTheSystemsCodePage) {
    const struct {
        unsigned codePage;
        const char* name;
        std::string narrow;
        std::wstring wide;
    } cases[] = {
        {1252, "ascii", "abc/0", L"abc/0"},
        {1252, "accents", "\xE9t\xE9", L"\u00E9t\u00E9"},
        {1252, "euro and Y diaeresis", "\x80\x9F", L"\u20AC\u0178"},
        {1252, "UTF-8 bytes are two characters", "\xC3\xA9", L"\u00C3\u00A9"},
        {65001, "ascii", "abc/0", L"abc/0"},
        {65001, "UTF-8", "\xC3\xA9t\xC3\xA9", L"\u00E9t\u00E9"},
    };
    const unsigned codePage = ::GetACP();
    int checked = 0;
    for (const auto& c : cases) {
        if (c.codePage != codePage) continue;
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AnsiToWide(c.narrow), c.wide);
        ++checked;
    }
    EXPECT_GT(checked, 0) << "no cases for code page " << codePage;
}

}  // namespace
}  // namespace platform
