// The process runner on Windows, with a real child program: the command line quoted from the
// argument vector, the job that ends everything a child started, the handles a child gets.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/child_peak_memory.h"
#include "platform/process.h"
#include "platform/scratch.h"
#include "platform/text.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kChild = PLATFORM_TEST_CHILD;

// Everything the child writes until its output ends.
std::string ReadToEnd(ChildProcess& child) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const OutputChunk chunk = child.ReadOutput(buffer, sizeof buffer);
        text.append(buffer, chunk.bytes);
        if (chunk.ended) return text;
        if (chunk.bytes == 0) child.AwaitOutput(100ms);
    }
}

// The first line the child writes.
std::string ReadLine(ChildProcess& child) {
    std::string text;
    char c;
    while (text.empty() || text.back() != '\n') {
        const OutputChunk chunk = child.ReadOutput(&c, 1);
        if (chunk.ended) break;
        if (chunk.bytes == 1)
            text += c;
        else
            child.AwaitOutput(100ms);
    }
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

std::string Hex(const std::string& utf8) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex = "x";
    for (unsigned char c : utf8) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 15];
    }
    return hex;
}

// Ends true once no process has the id, or the one that has it has ended; the limit only keeps
// a broken build from hanging.
bool ProcessEnds(DWORD id) {
    HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, id);
    if (!process) return ::GetLastError() == ERROR_INVALID_PARAMETER;
    const bool ended = ::WaitForSingleObject(process, 60000) == WAIT_OBJECT_0;
    ::CloseHandle(process);
    return ended;
}

TEST(Win32ChildProcessTest, ArgumentsReachTheChildAsTheyWere) {
    // Each with what the quoting has to get right.
    const std::vector<std::string> arguments = {
        "plain",
        "",                          // empty: must stay one argument
        "two words",                 // blank
        "tab\there",                 // other blanks
        "say \"hi\"",                // quotes
        "\"",                        // a quote alone
        "back\\slash",               // a backslash not before a quote stays single
        "C:\\dir with space\\",      // backslash before the closing quote
        "trailing\\\\",              // two of them, no blank
        "\\\"",                      // backslash, then quote
        "a\\\\\\\"b c",              // three backslashes before a quote
        "ünïcödé ✓ Ωμέγα",           // non-ASCII
        "\xF0\x9F\x98\x80 outside",  // beyond the BMP: a surrogate pair
        "-i",
        "",
    };
    std::vector<std::string> args = {"args"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::error_code error;
    auto child = ChildProcess::Start(kChild, args, {}, &error);
    ASSERT_TRUE(child) << error.message();
    std::string expected;
    for (const std::string& argument : arguments) expected += Hex(argument) + "\n";
    // The C runtime's reading, then CommandLineToArgvW's.
    EXPECT_EQ(ReadToEnd(*child), expected + "--\n" + expected);
    ASSERT_EQ(child->Wait(), WaitStatus::Exited);
    EXPECT_EQ(child->ExitCode(), 0u);
}

TEST(Win32ChildProcessTest, StartFailuresSayWhy) {
    platform_test::ScratchDir dir;
    const fs::path text = dir.Path() / "not-a-program.exe";
    platform_test::WriteAll(text, "just text\n");
    struct Case {
        fs::path program;
        std::vector<std::string> arguments;
        fs::path workingDirectory;
        std::errc expected;
    };
    const Case cases[] = {
        {dir.Path() / "missing.exe", {}, {}, std::errc::no_such_file_or_directory},
        {dir.Path(), {}, {}, std::errc::permission_denied},
        {text, {}, {}, std::errc::executable_format_error},
        {kChild, {"args"}, dir.Path() / "missing", std::errc::no_such_file_or_directory},
        {kChild, {std::string("a\0b", 3)}, {}, std::errc::invalid_argument},
        {kChild, {"\xC3\x28"}, {}, std::errc::illegal_byte_sequence},
        {kChild, {std::string(40000, 'x')}, {}, std::errc::argument_list_too_long},
        {"", {}, {}, std::errc::invalid_argument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program.string());
        ChildProcessOptions options;
        options.workingDirectory = c.workingDirectory;
        std::error_code error;
        EXPECT_EQ(ChildProcess::Start(c.program, c.arguments, options, &error), nullptr);
        EXPECT_EQ(error, std::make_error_code(c.expected)) << error.message();
    }
    EXPECT_FALSE(FitsArgumentLimits(kChild, {std::string(40000, 'x')}));
    EXPECT_TRUE(FitsArgumentLimits(kChild, {std::string(30000, 'x')}));
}

TEST(Win32ChildProcessTest, InputGoesInAndComesBack) {
    auto child = ChildProcess::Start(kChild, {"echo"});
    ASSERT_TRUE(child);
    EXPECT_TRUE(child->WriteInput("hello\n"));
    EXPECT_EQ(ReadLine(*child), "hello");
    EXPECT_TRUE(child->Kill());
    ASSERT_EQ(child->Wait(), WaitStatus::Exited);
    EXPECT_EQ(child->ExitCode(), 128u + 9u);
    EXPECT_FALSE(child->Kill()) << "collected: nothing more to kill";
    // A child that has gone takes no input.
    EXPECT_FALSE(child->WriteInput("more\n"));
}

TEST(Win32ChildProcessTest, ChainedChildrenPassTheirOutputOn) {
    auto pipe = ChildPipe::Create();
    ASSERT_TRUE(pipe);
    ChildProcessOptions writerOptions;
    writerOptions.outputTo = pipe.get();
    auto writer = ChildProcess::Start(kChild, {"args", "through the pipe"}, writerOptions);
    ASSERT_TRUE(writer);
    ChildProcessOptions readerOptions;
    readerOptions.inputFrom = pipe.get();
    auto reader = ChildProcess::Start(kChild, {"echo"}, readerOptions);
    ASSERT_TRUE(reader);
    // The reader sees the end of its input once the writer is gone, and then ends itself.
    const std::string line = Hex("through the pipe") + "\n";
    EXPECT_EQ(ReadToEnd(*reader), line + "--\n" + line);
    EXPECT_EQ(reader->Wait(), WaitStatus::Exited);
    EXPECT_EQ(writer->Wait(), WaitStatus::Exited);
    EXPECT_EQ(reader->ExitCode(), 0u);
}

// Kill reaches what the child started, not the child alone.
TEST(Win32ChildProcessTest, KillEndsEverythingTheChildStarted) {
    auto child = ChildProcess::Start(kChild, {"spawn-sleeper"});
    ASSERT_TRUE(child);
    const std::string grandchild = ReadLine(*child);
    ASSERT_FALSE(grandchild.empty());
    EXPECT_TRUE(child->Kill());
    EXPECT_EQ(child->Wait(), WaitStatus::Exited);
    EXPECT_TRUE(ProcessEnds(static_cast<DWORD>(std::stoul(grandchild))));
}

// No child outlives its host: when a host ends without a word (killed), its children's job goes
// with its handles, and they with it.
TEST(Win32ChildProcessTest, AChildEndsWithItsKilledHost) {
    auto host = ChildProcess::Start(kChild, {"spawn-sleeper"});
    ASSERT_TRUE(host);
    const std::string grandchild = ReadLine(*host);
    ASSERT_FALSE(grandchild.empty());
    HANDLE hostProcess = ::OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(host->Id()));
    ASSERT_NE(hostProcess, nullptr);
    EXPECT_TRUE(::TerminateProcess(hostProcess, 1));
    ::CloseHandle(hostProcess);
    EXPECT_EQ(host->Wait(), WaitStatus::Exited);
    EXPECT_TRUE(ProcessEnds(static_cast<DWORD>(std::stoul(grandchild))));
}

// A handle the host made inheritable (its sockets, another library's pipes) stays with the
// host: the child gets its standard handles and nothing else, so the host's pipe still ends
// when the host closes its own write end.
TEST(Win32ChildProcessTest, AHostsInheritableHandleStaysWithTheHost) {
    for (const bool redirect : {true, false}) {
        SCOPED_TRACE(redirect ? "with pipes" : "without pipes");
        SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
        HANDLE read = nullptr, write = nullptr;
        ASSERT_TRUE(::CreatePipe(&read, &write, &inheritable, 0));
        ChildProcessOptions options;
        options.redirectOutput = redirect;
        auto child = ChildProcess::Start(kChild, {"sleep"}, options);
        ASSERT_TRUE(child);
        ::CloseHandle(write);
        DWORD waiting = 0;
        EXPECT_FALSE(::PeekNamedPipe(read, nullptr, 0, nullptr, &waiting, nullptr));
        EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE))
            << "the child holds the host's pipe";
        ::CloseHandle(read);
    }
}

// Children started at once from several threads get only their own pipes: each one's output
// ends with it, while the others still run.
TEST(Win32ChildProcessTest, ChildrenStartedAtOnceKeepTheirPipesApart) {
    auto sleeper = ChildProcess::Start(kChild, {"sleep"});
    ASSERT_TRUE(sleeper);
    constexpr int kThreads = 4;
    constexpr int kRounds = 5;
    std::vector<std::string> outputs[kThreads];
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                for (int round = 0; round < kRounds; ++round) {
                    auto child = ChildProcess::Start(kChild, {"args", std::to_string(t)});
                    outputs[t].push_back(child ? ReadToEnd(*child) : "no child");
                }
            });
        }
    }
    for (int t = 0; t < kThreads; ++t) {
        const std::string line = Hex(std::to_string(t)) + "\n";
        for (const std::string& output : outputs[t]) EXPECT_EQ(output, line + "--\n" + line);
    }
    EXPECT_EQ(sleeper->Wait(0ms), WaitStatus::TimedOut);
}

TEST(Win32ChildProcessTest, PeakMemoryOfEndedChildrenIsKnown) {
    auto child = ChildProcess::Start(kChild, {"echo"});
    ASSERT_TRUE(child);
    ASSERT_TRUE(child->WriteInput("x\n"));
    EXPECT_EQ(ReadLine(*child), "x");
    child->Kill();
    ASSERT_EQ(child->Wait(), WaitStatus::Exited);
    EXPECT_GT(LargestChildPeakMemoryKib(), 0u);
}

TEST(Win32ChildProcessTest, ProgramsAreTheirExeFiles) {
    EXPECT_EQ(ExecutableFileName("ffmpeg"), "ffmpeg.exe");
    EXPECT_TRUE(IsExecutableFile(kChild));
    platform_test::ScratchDir dir;
    platform_test::WriteAll(dir.Path() / "tool.txt", "x");
    EXPECT_FALSE(IsExecutableFile(dir.Path() / "tool.txt"));
    EXPECT_FALSE(IsExecutableFile(dir.Path()));
    platform_test::ScopedEnv path(
        "PATH", (dir.Path().string() + ";" + kChild.parent_path().string()).c_str());
    EXPECT_TRUE(fs::equivalent(FindOnSearchPath(kChild.filename().string()), kChild));
    EXPECT_EQ(FindOnSearchPath("tool.txt"), fs::path());
}

}  // namespace
}  // namespace platform
