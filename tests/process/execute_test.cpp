// CExecute with real children: what arrives in the pipe, how runs end, and killing them.
#include "process/execute.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "platform/text.h"
#include "process/process_probe.h"

namespace {

using process_test::Eventually;
using process_test::HasChildren;
using process_test::InheritableFile;
using process_test::IsDead;
using process_test::IsReaped;

constexpr char kShell[] = "/bin/sh";
constexpr std::size_t kChunk = 1024;

// Polls like the converter does, in chunks of 1,024 bytes, until the child has ended and the
// pipe holds nothing more.
std::string ReadUntilEnd(CExecute& execute) {
    std::string text;
    char buffer[kChunk + 1] = {};
    for (;;) {
        const bool ended = execute.runState.load() != 1;
        while (std::size_t n = execute.ReadOutput(buffer, kChunk)) text.append(buffer, n);
        if (ended) return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Reads until `text` holds a whole line; returns it without the line end.
std::string ReadLine(CExecute& execute) {
    std::string text;
    char buffer[kChunk + 1] = {};
    EXPECT_TRUE(Eventually([&] {
        text.append(buffer, execute.ReadOutput(buffer, kChunk));
        return text.find('\n') != std::string::npos;
    }));
    return text.substr(0, text.find('\n'));
}

TEST(ExecuteTest, StandardOutputAndErrorArriveMergedInOrder) {
    CExecute execute(kShell, true, false);
    ASSERT_TRUE(execute.Run({L"-c", L"echo out1; echo err1 >&2; echo out2; echo err2 >&2"}));
    EXPECT_EQ(ReadUntilEnd(execute), "out1\nerr1\nout2\nerr2\n");
    EXPECT_EQ(execute.runState, 0);
    EXPECT_EQ(execute.exitCode, 0u);
}

TEST(ExecuteTest, EveryArgumentArrivesAsExactlyOneArgument) {
    const std::vector<std::wstring> arguments = {
        L"two words",
        L"\"double\" and 'single'",
        L"$HOME $(id) `id`",
        L"a;b && c | d > e",
        L"-leading",
        L"--",
        L"",
        L"back\\slash\\",
        L"*?[a]~",
        L"tab\tand\nnewline",
        L"Grüße Ελληνικά 日本語 🎞",
    };
    std::string expected;
    for (const std::wstring& argument : arguments)
        expected += "[" + platform::WideToUtf8(argument).value() + "]\n";
    std::vector<std::wstring> commandLine = {
        L"-c", L"for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done", L"sh"};
    commandLine.insert(commandLine.end(), arguments.begin(), arguments.end());

    CExecute byRun(kShell, true, false);
    ASSERT_TRUE(byRun.Run(commandLine));
    EXPECT_EQ(ReadUntilEnd(byRun), expected);

    // Execute takes the program as the first element.
    commandLine.insert(commandLine.begin(), L"/bin/sh");
    CExecute byExecute("/unused", true, false);
    ASSERT_TRUE(byExecute.Execute(commandLine));
    EXPECT_EQ(ReadUntilEnd(byExecute), expected);
}

TEST(ExecuteTest, UnstartableRunsReturnFalseAndStayIdle) {
    struct Case {
        const char* name;
        std::filesystem::path program;
        std::vector<std::wstring> arguments;
    };
    const Case cases[] = {
        {"missing program", "/nonexistent/muravel-tool", {}},
        {"directory", "/", {}},
        {"unencodable argument", kShell, {L"-c", L"exit 0", std::wstring(1, wchar_t(0xD800))}},
        {"argument with a zero", kShell, {L"-c", std::wstring(L"exit\0 1", 7)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool synchronous : {false, true}) {
            CExecute execute(c.program, true, synchronous);
            EXPECT_FALSE(execute.Run(c.arguments));
            EXPECT_EQ(execute.runState, 0);
            char buffer[4] = {'x', 'x', 'x', 'x'};
            EXPECT_EQ(execute.ReadOutput(buffer, 3), 0u);
            execute.Terminate();
            EXPECT_EQ(execute.runState, 0);
        }
    }
    CExecute empty(kShell, true, false);
    EXPECT_FALSE(empty.Execute({}));
    EXPECT_FALSE(HasChildren());
}

TEST(ExecuteTest, ARunnerStartsOnce) {
    CExecute execute(kShell, true, true);
    ASSERT_TRUE(execute.Run({L"-c", L"exit 0"}));
    EXPECT_FALSE(execute.Run({L"-c", L"exit 0"}));
}

TEST(ExecuteTest, ReadOutputReturnsAtOnceWhenNothingWaits) {
    char buffer[kChunk + 1];
    std::memset(buffer, 'x', sizeof buffer);
    CExecute idle(kShell, true, false);
    EXPECT_EQ(idle.ReadOutput(buffer, kChunk), 0u) << "never started";

    CExecute sleeper(kShell, true, false);
    ASSERT_TRUE(sleeper.Run({L"-c", L"exec sleep 1000"}));
    EXPECT_EQ(sleeper.ReadOutput(buffer, kChunk), 0u);
    EXPECT_EQ(sleeper.runState, 1);
    EXPECT_TRUE(std::all_of(buffer, buffer + sizeof buffer, [](char c) { return c == 'x'; }))
        << "the buffer was touched";
    sleeper.Terminate();
}

TEST(ExecuteTest, TheZeroByteGoesRightAfterTheTextEvenAfterAFullRead) {
    // A full read keeps its last byte: the zero goes into the caller's extra byte.
    CExecute execute(kShell, true, true);
    ASSERT_TRUE(execute.Run({L"-c", L"printf abcdefghijk"}));
    char buffer[10];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(execute.ReadOutput(buffer, 8), 8u);
    EXPECT_EQ(std::string(buffer, 10), std::string("abcdefgh\0x", 10));
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(execute.ReadOutput(buffer, 8), 3u);
    EXPECT_EQ(std::string(buffer, 5), std::string("ijk\0x", 5));
    execute.CloseStreams();
    EXPECT_EQ(execute.ReadOutput(buffer, 8), 0u);
}

TEST(ExecuteTest, SynchronousRunReturnsAfterTheEndWithTheExitCode) {
    CExecute execute(kShell, true, true);
    ASSERT_TRUE(execute.Run({L"-c", L"echo done; exit 7"}));
    EXPECT_EQ(execute.runState, 0);
    EXPECT_EQ(execute.exitCode, 7u);
    EXPECT_FALSE(HasChildren());
    char buffer[kChunk + 1] = {};
    EXPECT_EQ(execute.ReadOutput(buffer, kChunk), 5u);
    EXPECT_STREQ(buffer, "done\n");

    CExecute hidden(kShell, false, true);
    ASSERT_TRUE(hidden.Run({L"-c", L"echo nowhere; exit 3"}));
    EXPECT_EQ(hidden.exitCode, 3u);
    EXPECT_EQ(hidden.ReadOutput(buffer, kChunk), 0u);
}

TEST(ExecuteTest, TheToolInheritsNoneOfTheHostsDescriptors) {
    // Started the way the converter starts its tools: output redirected, polled to the end.
    InheritableFile host("/etc/hostname");
    ASSERT_TRUE(host.InheritedByChildren());
    const std::string_view script = process_test::kListOwnDescriptors;
    CExecute execute(kShell, true, false);
    ASSERT_TRUE(execute.Run({L"-c", std::wstring(script.begin(), script.end())}));
    EXPECT_EQ(ReadUntilEnd(execute), "0\n1\n2\n") << "the host's descriptor is " << host.Get();
    EXPECT_EQ(execute.exitCode, 0u);
}

// 16 MiB of lines "0123456789abcde\n", far more than the pipe holds.
constexpr wchar_t kFloodScript[] = L"yes 0123456789abcde | head -c 16777216";
constexpr std::size_t kFloodSize = 16 * 1024 * 1024;

TEST(ExecuteTest, LargeOutputIsReadCompletelyWhilePolling) {
    CExecute execute(kShell, true, false);
    ASSERT_TRUE(execute.Run({L"-c", kFloodScript}));
    const std::string text = ReadUntilEnd(execute);
    ASSERT_EQ(text.size(), kFloodSize);
    std::string expected;
    for (std::size_t i = 0; i < kFloodSize / 16; ++i) expected += "0123456789abcde\n";
    EXPECT_TRUE(text == expected) << "the text arrived changed";
}

TEST(ExecuteTest, LargeOutputOfASynchronousRunDoesNotStallIt) {
    CExecute execute(kShell, true, true);
    ASSERT_TRUE(execute.Run({L"-c", kFloodScript}));
    EXPECT_EQ(execute.runState, 0);
    EXPECT_EQ(execute.exitCode, 0u);
    // The newest text is kept.
    const std::string tail = ReadUntilEnd(execute);
    EXPECT_GT(tail.size(), 0u);
    EXPECT_LT(tail.size(), kFloodSize);
    EXPECT_TRUE(tail.size() >= 16 && tail.compare(tail.size() - 16, 16, "0123456789abcde\n") == 0);
}

// A host that stops polling while the tool prints far more than the pipe holds: the tool must
// run to its end, and the newest text, up to the end of it, must still be readable afterwards.
TEST(ExecuteTest, AChildPrintingALotFinishesWhileTheHostDoesNotPoll) {
    constexpr int kLines = 2000000;  // about 15 MB, several times any pipe's capacity
    std::string expected;
    for (int i = 1; i <= kLines; ++i) expected += std::to_string(i) + '\n';
    expected += "end\n";
    const std::filesystem::path marker =
        std::filesystem::temp_directory_path() / ("muravel-flood-" + std::to_string(::getpid()));
    std::filesystem::remove(marker);
    const struct {
        const char* name;
        std::size_t readFirst;  // bytes the host reads before it stops polling
    } cases[] = {{"never polled", 0}, {"polled, then left alone", 64 * 1024}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CExecute execute(kShell, true, false);
        const std::string script =
            "seq 1 " + std::to_string(kLines) + "; echo end; : > '" + marker.string() + "'";
        ASSERT_TRUE(execute.Run({L"-c", std::wstring(script.begin(), script.end())}));
        std::string text;
        char buffer[kChunk + 1] = {};
        ASSERT_TRUE(Eventually([&] {
            text.append(buffer, execute.ReadOutput(buffer, kChunk));
            return text.size() >= c.readFirst;
        }));
        ASSERT_TRUE(Eventually([&] { return std::filesystem::exists(marker); }))
            << "the child stalled on its full pipe";
        ASSERT_TRUE(Eventually([&] { return execute.runState != 1; }));
        EXPECT_EQ(execute.runState, 0);
        EXPECT_EQ(execute.exitCode, 0u);
        const std::string tail = ReadUntilEnd(execute);
        ASSERT_GE(tail.size(), 4u);
        EXPECT_TRUE(tail.size() < expected.size() &&
                    expected.compare(expected.size() - tail.size(), tail.size(), tail) == 0)
            << "not the newest text, or not in order";
        EXPECT_EQ(tail.substr(tail.size() - 20), "1999999\n2000000\nend\n");
        EXPECT_EQ(text, expected.substr(0, text.size())) << "the first chunks changed";
        EXPECT_EQ(text.size() + execute.DroppedOutputBytes() + tail.size(), expected.size())
            << "what was dropped is not what is missing";
        std::filesystem::remove(marker);
    }
}

TEST(ExecuteTest, TerminateKillsTheChildAndEverythingItStarted) {
    CExecute execute(kShell, true, false);
    ASSERT_TRUE(execute.Run({L"-c", L"sleep 1000 & echo $$ $!; wait"}));
    std::istringstream pids(ReadLine(execute));
    pid_t child = 0;
    pid_t grandchild = 0;
    ASSERT_TRUE(pids >> child >> grandchild);
    execute.Terminate();
    EXPECT_EQ(execute.runState, -1);
    EXPECT_TRUE(IsReaped(child)) << "the child was not reaped";
    EXPECT_TRUE(Eventually([&] { return IsDead(grandchild); })) << "the grandchild survived";
    execute.Terminate();  // the child is reaped: nothing more happens
    EXPECT_EQ(execute.runState, -1);
}

TEST(ExecuteTest, TerminateAfterTheEndChangesNothing) {
    CExecute execute(kShell, true, false);
    ASSERT_TRUE(execute.Run({L"-c", L"exit 3"}));
    ASSERT_TRUE(Eventually([&] { return execute.runState == 0; }));
    execute.Terminate();
    EXPECT_EQ(execute.runState, 0);
    EXPECT_EQ(execute.exitCode, 3u);
}

TEST(ExecuteTest, TerminateRacingTheWaiterIsSafe) {
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        auto execute = std::make_unique<CExecute>(kShell, true, false);
        ASSERT_TRUE(execute->Run({L"-c", i % 2 ? L"exit 0" : L"echo x"}));
        switch (i % 3) {
            case 0:
                execute->Terminate();
                EXPECT_NE(execute->runState, 1);
                break;
            case 1:
                std::this_thread::yield();
                execute->Terminate();
                execute->Terminate();
                break;
            default:
                break;  // the destructor terminates
        }
        execute.reset();
    }
    EXPECT_FALSE(HasChildren());
}

TEST(ExecuteTest, CommandLineTextQuotesWhatAShellWouldSplitOrExpand) {
    EXPECT_EQ(CExecute::CommandLineText({L"/usr/bin/ffmpeg", L"-i", L"in file.avi", L"-b:v",
                                         L"1500k", L"", L"a\"b$c`d\\e", L"Grüße,1=2"}),
              L"\"/usr/bin/ffmpeg\" -i \"in file.avi\" -b:v 1500k \"\" \"a\\\"b\\$c\\`d\\\\e\" "
              L"Grüße,1=2");
    EXPECT_EQ(CExecute::CommandLineText({}), L"");
}

TEST(ExecuteTest, TheChildsEnvironmentTakesTheEntriesSetOverTheHosts) {
    ::setenv("MURAVEL_KEPT", "host", 1);
    ::setenv("MURAVEL_REPLACED", "host", 1);
    CExecute execute(kShell, true, false);
    execute.SetEnvironment({"MURAVEL_REPLACED=child", "MURAVEL_ADDED=a=b"});
    ASSERT_TRUE(execute.Run({L"-c", L"echo \"$MURAVEL_KEPT $MURAVEL_REPLACED $MURAVEL_ADDED\""}));
    EXPECT_EQ(ReadUntilEnd(execute), "host child a=b\n");
    ::unsetenv("MURAVEL_KEPT");
    ::unsetenv("MURAVEL_REPLACED");
}

}  // namespace
