// CExecute with real children: what arrives in the pipe, how runs end, and killing them.
#include "process/execute.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

#include "platform/text.h"
#include "process/process_probe.h"
#include "support/stand_in_tool.h"
#include "support/test_directory.h"

namespace {

using process_test::Eventually;
using process_test::HasChildren;
#ifndef _WIN32
using process_test::InheritableFile;
#endif
using process_test::IsDead;
using stand_in::Line;

namespace fs = std::filesystem;

// ReadOutput writes a zero byte after the text, so a buffer for a read of this size needs kChunk +
// 1 bytes.
constexpr std::size_t kChunk = 1024;

// The children are copies of the stand-in tool, each doing what its script says, in a directory
// of the test's own.
class ExecuteTest : public ::testing::Test {
  protected:
    void SetUp() override { m_dir = fixtures::OwnTestDirectory("muravel-execute"); }
    void TearDown() override {
        // With an error code the removal does not throw, so a directory that cannot be cleaned up
        // does not fail the test.
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    // The counter gives the tools of one test separate names, "tool1", "tool2" and so on, so a
    // test that needs two scripts at once does not overwrite the first with the second.
    fs::path Tool(const std::vector<std::string>& lines) {
        return stand_in::Install(m_dir / ("tool" + std::to_string(++m_tools)), lines);
    }

    fs::path m_dir;
    int m_tools = 0;
};

// Polls like the converter does, in chunks of 1,024 bytes, until the child has ended and the
// pipe holds nothing more.
std::string ReadUntilEnd(CExecute& execute) {
    std::string text;
    char buffer[kChunk + 1] = {};
    for (;;) {
        // The state must be read before the pipe is drained. The other way round, a child could
        // print its last text and end between an empty read and the check, and that text would be
        // lost. Seen as ended first, it has nothing more to add, and the drain below gets the
        // rest.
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
    // EXPECT, since ASSERT cannot be used in a function that returns a value. If no line end
    // arrives, find gives npos and the caller gets whatever text there was.
    EXPECT_TRUE(Eventually([&] {
        text.append(buffer, execute.ReadOutput(buffer, kChunk));
        return text.find('\n') != std::string::npos;
    }));
    // Text that came in the same read after the line end is dropped, so a later read does not see
    // it again.
    return text.substr(0, text.find('\n'));
}

TEST_F(ExecuteTest, StandardOutputAndErrorArriveMergedInOrder) {
    CExecute execute(Tool({Line({"say", "out1"}), Line({"say-error", "err1"}),
                           Line({"say", "out2"}), Line({"say-error", "err2"})}),
                     true, false);
    ASSERT_TRUE(execute.Run({}));
    EXPECT_EQ(ReadUntilEnd(execute), "out1\nerr1\nout2\nerr2\n");
    EXPECT_EQ(execute.runState, 0);
    EXPECT_EQ(execute.exitCode, 0u);
}

TEST_F(ExecuteTest, EveryArgumentArrivesAsExactlyOneArgument) {
    // Spaces, quotes, expansions, operators, option-like words, an empty argument, wildcards,
    // control characters and text beyond ASCII: a shell or a careless quoting step would split,
    // drop or change these.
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
    // The brackets make the borders visible: the empty argument must come back as "[]", and "two
    // words" as one "[two words]" rather than two entries.
    for (const std::wstring& argument : arguments)
        expected += "[" + platform::WideToUtf8(argument).value() + "]\n";
    const fs::path tool = Tool({Line({"say-args"})});
    std::vector<std::wstring> commandLine = arguments;

    CExecute byRun(tool, true, false);
    ASSERT_TRUE(byRun.Run(commandLine));
    EXPECT_EQ(ReadUntilEnd(byRun), expected);

    // Execute takes the program as the first element.
    commandLine.insert(commandLine.begin(), tool.wstring());
    // The constructor's program differs from the tool here, so the expected text can arrive only
    // if Execute starts the first element instead.
    CExecute byExecute("/unused", true, false);
    ASSERT_TRUE(byExecute.Execute(commandLine));
    EXPECT_EQ(ReadUntilEnd(byExecute), expected);
}

TEST_F(ExecuteTest, UnstartableRunsReturnFalseAndStayIdle) {
    const fs::path tool = Tool({Line({"exit", "0"})});
    struct Case {
        const char* name;
        std::filesystem::path program;
        std::vector<std::wstring> arguments;
    };
    // 0xD800 is half of a surrogate pair and has no UTF-8 form. The last case passes the length 7
    // so that the string keeps its zero; as a C string the argument would be cut to "exit".
    const Case cases[] = {
        {"missing program", "/nonexistent/muravel-tool", {}},
        {"directory", "/", {}},
        {"unencodable argument", tool, {L"exit 0", std::wstring(1, wchar_t(0xD800))}},
        {"argument with a zero", tool, {std::wstring(L"exit\0 1", 7)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A failed start must look the same in both modes: a synchronous run may not wait for a
        // child that does not exist.
        for (bool synchronous : {false, true}) {
            CExecute execute(c.program, true, synchronous);
            EXPECT_FALSE(execute.Run(c.arguments));
            EXPECT_EQ(execute.runState, 0);
            char buffer[4] = {'x', 'x', 'x', 'x'};
            EXPECT_EQ(execute.ReadOutput(buffer, 3), 0u);
            // Without a child this must do nothing. In particular the state stays 0 and does not
            // become the -1 of a killed run.
            execute.Terminate();
            EXPECT_EQ(execute.runState, 0);
        }
    }
    CExecute empty(tool, true, false);
    // An empty list has no first element to take as the program.
    EXPECT_FALSE(empty.Execute({}));
    EXPECT_FALSE(HasChildren());
}

TEST_F(ExecuteTest, ARunnerStartsOnce) {
    CExecute execute(Tool({Line({"exit", "0"})}), true, true);
    // The run is synchronous, so the first child has already ended when the second Run is refused:
    // having run once is enough, not just being busy.
    ASSERT_TRUE(execute.Run({}));
    EXPECT_FALSE(execute.Run({}));
}

TEST_F(ExecuteTest, ReadOutputReturnsAtOnceWhenNothingWaits) {
    char buffer[kChunk + 1];
    // The fill shows whether an empty read writes anything: not even the closing zero byte may
    // land in the buffer when 0 is returned.
    std::memset(buffer, 'x', sizeof buffer);
    const fs::path tool = Tool({Line({"sleep", "1000"})});
    CExecute idle(tool, true, false);
    EXPECT_EQ(idle.ReadOutput(buffer, kChunk), 0u) << "never started";

    CExecute sleeper(tool, true, false);
    ASSERT_TRUE(sleeper.Run({}));
    EXPECT_EQ(sleeper.ReadOutput(buffer, kChunk), 0u);
    EXPECT_EQ(sleeper.runState, 1);
    EXPECT_TRUE(std::all_of(buffer, buffer + sizeof buffer, [](char c) { return c == 'x'; }))
        << "the buffer was touched";
    sleeper.Terminate();
}

TEST_F(ExecuteTest, TheZeroByteGoesRightAfterTheTextEvenAfterAFullRead) {
    // A full read keeps its last byte: the zero goes into the caller's extra byte.
    CExecute execute(Tool({Line({"print", "abcdefghijk"})}), true, true);
    ASSERT_TRUE(execute.Run({}));
    char buffer[10];
    std::memset(buffer, 'x', sizeof buffer);
    // Of the 11 bytes printed, 8 are read. The zero goes to index 8, and the 'x' at index 9 shows
    // that nothing is written beyond it.
    EXPECT_EQ(execute.ReadOutput(buffer, 8), 8u);
    EXPECT_EQ(std::string(buffer, 10), std::string("abcdefgh\0x", 10));
    std::memset(buffer, 'x', sizeof buffer);
    // The remaining 3 bytes follow without a gap, with the zero at index 3. The expected strings
    // are built with a length because they contain that zero.
    EXPECT_EQ(execute.ReadOutput(buffer, 8), 3u);
    EXPECT_EQ(std::string(buffer, 5), std::string("ijk\0x", 5));
    execute.CloseStreams();
    EXPECT_EQ(execute.ReadOutput(buffer, 8), 0u);
}

TEST_F(ExecuteTest, SynchronousRunReturnsAfterTheEndWithTheExitCode) {
    CExecute execute(Tool({Line({"say", "done"}), Line({"exit", "7"})}), true, true);
    ASSERT_TRUE(execute.Run({}));
    // Checked without waiting, since Run may return only once the child has ended and its exit
    // code is stored.
    EXPECT_EQ(execute.runState, 0);
    EXPECT_EQ(execute.exitCode, 7u);
    EXPECT_FALSE(HasChildren());
    char buffer[kChunk + 1] = {};
    // The output outlives the child: the 5 bytes of "done\n" are still there after the run is
    // over.
    EXPECT_EQ(execute.ReadOutput(buffer, kChunk), 5u);
    EXPECT_STREQ(buffer, "done\n");

    // With the second argument false the output is not captured, so there is nothing to read, yet
    // the exit code must still arrive.
    CExecute hidden(Tool({Line({"say", "nowhere"}), Line({"exit", "3"})}), false, true);
    ASSERT_TRUE(hidden.Run({}));
    EXPECT_EQ(hidden.exitCode, 3u);
    EXPECT_EQ(hidden.ReadOutput(buffer, kChunk), 0u);
}

#ifndef _WIN32
// POSIX only: the child looks at its descriptors through /proc; the Windows runner's handle
// inheritance has its own tests (tests/platform/win32_child_process_test.cpp).
TEST_F(ExecuteTest, TheToolInheritsNoneOfTheHostsDescriptors) {
    // Started the way the converter starts its tools: output redirected, polled to the end.
    InheritableFile host("/etc/hostname");
    // Makes sure the host really holds a descriptor that a child could inherit; otherwise the
    // check below would pass without proving anything.
    ASSERT_TRUE(host.InheritedByChildren());
    const std::string_view script = process_test::kListOwnDescriptors;
    CExecute execute("/bin/sh", true, false);
    ASSERT_TRUE(execute.Run({L"-c", std::wstring(script.begin(), script.end())}));
    EXPECT_EQ(ReadUntilEnd(execute), "0\n1\n2\n") << "the host's descriptor is " << host.Get();
    EXPECT_EQ(execute.exitCode, 0u);
}
#endif

// 16 MiB of lines "0123456789abcde\n", far more than the pipe holds.
constexpr std::size_t kFloodSize = 16 * 1024 * 1024;
std::vector<std::string> Flood() {
    // 15 characters and the line end make 16 bytes, so 16 MiB is 1,048,576 lines.
    return {Line({"say-repeat", std::to_string(kFloodSize / 16), "0123456789abcde"})};
}

TEST_F(ExecuteTest, LargeOutputIsReadCompletelyWhilePolling) {
    CExecute execute(Tool(Flood()), true, false);
    ASSERT_TRUE(execute.Run({}));
    const std::string text = ReadUntilEnd(execute);
    ASSERT_EQ(text.size(), kFloodSize);
    std::string expected;
    for (std::size_t i = 0; i < kFloodSize / 16; ++i) expected += "0123456789abcde\n";
    // EXPECT_TRUE on a comparison, because EXPECT_EQ would print both 16 MiB strings on a failure.
    EXPECT_TRUE(text == expected) << "the text arrived changed";
}

TEST_F(ExecuteTest, LargeOutputOfASynchronousRunDoesNotStallIt) {
    CExecute execute(Tool(Flood()), true, true);
    // Nobody can poll while Run blocks. If the runner did not empty the pipe itself, the child
    // would wait for room and Run would never return.
    ASSERT_TRUE(execute.Run({}));
    EXPECT_EQ(execute.runState, 0);
    EXPECT_EQ(execute.exitCode, 0u);
    // The newest text is kept.
    const std::string tail = ReadUntilEnd(execute);
    // Some text is kept and some was dropped: a tail of the full size would mean that the whole
    // output was held in memory.
    EXPECT_GT(tail.size(), 0u);
    EXPECT_LT(tail.size(), kFloodSize);
    EXPECT_TRUE(tail.size() >= 16 && tail.compare(tail.size() - 16, 16, "0123456789abcde\n") == 0);
}

// A host that stops polling while the tool prints far more than the pipe holds: the tool must
// run to its end, and the newest text, up to the end of it, must still be readable afterwards.
TEST_F(ExecuteTest, AChildPrintingALotFinishesWhileTheHostDoesNotPoll) {
    constexpr int kLines = 2000000;  // about 15 MB, several times any pipe's capacity
    std::string expected;
    for (int i = 1; i <= kLines; ++i) expected += std::to_string(i) + '\n';
    expected += "end\n";
    // The script touches this file after its last print, so its existence shows that the child got
    // through all its output.
    const fs::path marker = m_dir / "flood-ended";
    const fs::path tool = Tool({Line({"say-count", std::to_string(kLines)}), Line({"say", "end"}),
                                Line({"touch", stand_in::Text(marker)})});
    const struct {
        const char* name;
        std::size_t readFirst;  // bytes the host reads before it stops polling
    } cases[] = {{"never polled", 0}, {"polled, then left alone", 64 * 1024}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CExecute execute(tool, true, false);
        ASSERT_TRUE(execute.Run({}));
        std::string text;
        char buffer[kChunk + 1] = {};
        // Even with readFirst 0 this may take up to 1,024 bytes before the condition holds, so the
        // sum below counts text in both cases.
        ASSERT_TRUE(Eventually([&] {
            text.append(buffer, execute.ReadOutput(buffer, kChunk));
            return text.size() >= c.readFirst;
        }));
        ASSERT_TRUE(Eventually([&] { return std::filesystem::exists(marker); }))
            << "the child stalled on its full pipe";
        // The marker appears while the child is still alive, so its end has to be waited for
        // separately.
        ASSERT_TRUE(Eventually([&] { return execute.runState != 1; }));
        EXPECT_EQ(execute.runState, 0);
        EXPECT_EQ(execute.exitCode, 0u);
        const std::string tail = ReadUntilEnd(execute);
        ASSERT_GE(tail.size(), 4u);
        // The tail must be exactly the last bytes of the expected text. The size is compared
        // first, because a longer tail would make the start position wrap below zero.
        EXPECT_TRUE(tail.size() < expected.size() &&
                    expected.compare(expected.size() - tail.size(), tail.size(), tail) == 0)
            << "not the newest text, or not in order";
        EXPECT_EQ(tail.substr(tail.size() - 20), "1999999\n2000000\nend\n");
        EXPECT_EQ(text, expected.substr(0, text.size())) << "the first chunks changed";
        // Each byte is accounted for once: read before the pause, dropped, or read at the end.
        // Together they must give the 14,888,900 bytes printed.
        EXPECT_EQ(text.size() + execute.DroppedOutputBytes() + tail.size(), expected.size())
            << "what was dropped is not what is missing";
        // The next case waits for the same file and would take a leftover one for its own child's
        // end.
        std::filesystem::remove(marker);
    }
}

TEST_F(ExecuteTest, TerminateKillsTheChildAndEverythingItStarted) {
    const fs::path sleeper = Tool({Line({"sleep", "1000"})});
    CExecute execute(Tool({Line({"spawn", stand_in::Text(sleeper)})}), true, false);
    ASSERT_TRUE(execute.Run({}));
    // The tool prints its own process id, then that of the sleeper it spawned. Waiting for the
    // line ensures that both exist before Terminate is called.
    std::istringstream pids(ReadLine(execute));
    int child = 0;
    int grandchild = 0;
    ASSERT_TRUE(pids >> child >> grandchild);
    execute.Terminate();
    EXPECT_EQ(execute.runState, -1);
    // The child belongs to this process and must already be waited for when Terminate returns. The
    // grandchild does not, so its death may show a little later and is polled for.
    EXPECT_TRUE(process_test::IsEndedAndWaitedFor(child)) << "the child was not reaped";
    EXPECT_TRUE(Eventually([&] { return IsDead(grandchild); })) << "the grandchild survived";
    execute.Terminate();  // the child is reaped: nothing more happens
    EXPECT_EQ(execute.runState, -1);
}

TEST_F(ExecuteTest, TerminateAfterTheEndChangesNothing) {
    CExecute execute(Tool({Line({"exit", "3"})}), true, false);
    ASSERT_TRUE(execute.Run({}));
    // Waits for the natural end, so that Terminate comes too late for certain; it must then leave
    // both the state and the exit code 3 alone.
    ASSERT_TRUE(Eventually([&] { return execute.runState == 0; }));
    execute.Terminate();
    EXPECT_EQ(execute.runState, 0);
    EXPECT_EQ(execute.exitCode, 3u);
}

TEST_F(ExecuteTest, TerminateRacingTheWaiterIsSafe) {
    const fs::path tools[] = {Tool({Line({"say", "x"})}), Tool({Line({"exit", "0"})})};
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        auto execute = std::make_unique<CExecute>(tools[i % 2], true, false);
        ASSERT_TRUE(execute->Run({}));
        // i % 2 picks the tool and i % 3 the way to end it, so six rounds cover each pairing once.
        switch (i % 3) {
            case 0:
                execute->Terminate();
                // Either side may win the race, so 0 and -1 are both right; what may not remain is
                // a state that says running.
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
        // Destroyed inside the round, so that a failure or a hang falls under this round's trace.
        execute.reset();
    }
    EXPECT_FALSE(HasChildren());
}

TEST_F(ExecuteTest, CommandLineTextQuotesWhatAShellWouldSplitOrExpand) {
    // The program is quoted although nothing in it needs it; other arguments are quoted when they
    // are empty or hold a special character. Within quotes a backslash goes before ", $, ` and the
    // backslash itself, while "Grüße,1=2" stays bare.
    EXPECT_EQ(CExecute::CommandLineText({L"/usr/bin/ffmpeg", L"-i", L"in file.avi", L"-b:v",
                                         L"1500k", L"", L"a\"b$c`d\\e", L"Grüße,1=2"}),
              L"\"/usr/bin/ffmpeg\" -i \"in file.avi\" -b:v 1500k \"\" \"a\\\"b\\$c\\`d\\\\e\" "
              L"Grüße,1=2");
    EXPECT_EQ(CExecute::CommandLineText({}), L"");
}

TEST_F(ExecuteTest, TheChildsEnvironmentTakesTheEntriesSetOverTheHosts) {
    ::setenv("MURAVEL_KEPT", "host", 1);
    ::setenv("MURAVEL_REPLACED", "host", 1);
    CExecute execute(Tool({Line({"say-env", "MURAVEL_KEPT", "MURAVEL_REPLACED", "MURAVEL_ADDED"})}),
                     true, false);
    // Must come before Run, which starts the child. The value of the second entry is "a=b": the
    // name ends at the first equals sign, and later ones belong to the value.
    execute.SetEnvironment({"MURAVEL_REPLACED=child", "MURAVEL_ADDED=a=b"});
    ASSERT_TRUE(execute.Run({}));
    EXPECT_EQ(ReadUntilEnd(execute), "host child a=b\n");
    ::unsetenv("MURAVEL_KEPT");
    ::unsetenv("MURAVEL_REPLACED");
}

}  // namespace
