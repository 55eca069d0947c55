// The platform's child processes, seen from outside: pipes, inherited descriptors, start
// failures, waits and kills.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/scratch.h"
#include "process/process_probe.h"
#include "support/stand_in_tool.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using process_test::Eventually;
using process_test::HasChildren;
using process_test::IsReaped;
using stand_in::Line;
#ifndef _WIN32
using process_test::InheritableFile;
using process_test::kListOwnDescriptors;
using process_test::OpenPipes;

constexpr char kShell[] = "/bin/sh";
constexpr std::size_t kMiB = 1024 * 1024;

std::unique_ptr<ChildProcess> StartShell(const std::string& script,
                                         const ChildProcessOptions& options = {}) {
    std::error_code error;
    auto child = ChildProcess::Start(kShell, {"-c", script}, options, &error);
    EXPECT_TRUE(child) << script << ": " << error.message();
    return child;
}
#endif

// The children of the tests on both platforms are copies of the stand-in tool doing what their
// scripts say, in a directory of the test's own.
class ChildProcessTest : public ::testing::Test {
  protected:
    std::unique_ptr<ChildProcess> StartTool(const std::vector<std::string>& lines,
                                            const ChildProcessOptions& options = {}) {
        const fs::path tool =
            stand_in::Install(m_dir.Path() / ("tool" + std::to_string(++m_tools)), lines);
        std::error_code error;
        auto child = ChildProcess::Start(tool, {}, options, &error);
        EXPECT_TRUE(child) << tool << ": " << error.message();
        return child;
    }

    platform_test::ScratchDir m_dir;
    int m_tools = 0;
};

// Everything the child and its descendants write, up to the pipe's end.
std::string ReadToEnd(ChildProcess& child) {
    std::string text;
    char buffer[4096];
    const bool ended = Eventually([&] {
        const OutputChunk chunk = child.ReadOutput(buffer, sizeof buffer);
        text.append(buffer, chunk.bytes);
        return chunk.ended;
    });
    EXPECT_TRUE(ended) << "the output pipe never ended";
    return text;
}

#ifndef _WIN32
// POSIX only: the POSIX reasons of a shell script without the execute bit, a zero in an argument
// and the like; the Windows runner's own are in tests/platform/win32_child_process_test.cpp.
TEST_F(ChildProcessTest, StartFailuresCarryTheSystemReasonAndLeaveNoChild) {
    platform_test::ScratchDir dir;
    const fs::path plainFile = dir.Path() / "not-executable";
    platform_test::WriteAll(plainFile, "#!/bin/sh\n");
    struct Case {
        fs::path program;
        std::vector<std::string> arguments;
        fs::path workingDirectory;
        std::errc expected;
    };
    const Case cases[] = {
        {dir.Path() / "missing", {}, {}, std::errc::no_such_file_or_directory},
        {plainFile, {}, {}, std::errc::permission_denied},
        {dir.Path(), {}, {}, std::errc::permission_denied},
        {kShell, {"-c", "exit 0"}, dir.Path() / "missing", std::errc::no_such_file_or_directory},
        {kShell, {std::string("a\0b", 3)}, {}, std::errc::invalid_argument},
        {"", {}, {}, std::errc::invalid_argument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program.string() + " in " + c.workingDirectory.string());
        ChildProcessOptions options;
        options.workingDirectory = c.workingDirectory;
        std::error_code error;
        EXPECT_FALSE(ChildProcess::Start(c.program, c.arguments, options, &error));
        EXPECT_EQ(error, std::make_error_code(c.expected)) << error.message();
        EXPECT_FALSE(HasChildren()) << "a failed start left a child behind";
    }
}
#endif

TEST_F(ChildProcessTest, WaitReportsTheEndAndTheExitStatus) {
    auto child = StartTool({Line({"exit", "42"})});
    ASSERT_TRUE(child);
    EXPECT_EQ(child->Wait(), WaitStatus::Exited);
    EXPECT_EQ(child->ExitCode(), 42u);
    EXPECT_TRUE(process_test::IsEndedAndWaitedFor(child->Id()));
    EXPECT_EQ(child->Wait(std::chrono::milliseconds(0)), WaitStatus::Exited);
    EXPECT_FALSE(child->Kill()) << "a reaped child's id may belong to another process";
}

TEST_F(ChildProcessTest, TimedWaitOnARunningChildThenKill) {
    auto child = StartTool({Line({"sleep", "1000"})});
    ASSERT_TRUE(child);
    EXPECT_EQ(child->Wait(std::chrono::milliseconds(20)), WaitStatus::TimedOut);
    EXPECT_EQ(child->ExitCode(), std::nullopt);
    EXPECT_TRUE(child->Kill());
    EXPECT_EQ(child->Wait(), WaitStatus::Exited);
#ifdef _WIN32
    // A killed child's status on Windows is the one a POSIX shell gives to SIGKILL.
    EXPECT_EQ(child->ExitCode(), 128u + 9u);
#else
    EXPECT_EQ(child->ExitCode(), 128u + SIGKILL);
#endif
}

TEST_F(ChildProcessTest, DestroyingARunningChildKillsAndReapsIt) {
    auto child = StartTool({Line({"sleep", "1000"})});
    ASSERT_TRUE(child);
    const int pid = child->Id();
    child.reset();
    // Windows lets the system tidy an ended process away a moment after its last handle goes.
    EXPECT_TRUE(Eventually([&] { return IsReaped(pid); }));
    EXPECT_FALSE(HasChildren());
}

#ifndef _WIN32
// POSIX only: the child looks at its descriptors through /proc.
TEST_F(ChildProcessTest, StandardHandlesArePipesOrTheNullDevice) {
    // Standard input is a pipe (never the terminal) with redirection, else the null device, as
    // are both outputs.
    auto piped = StartShell("test -p /proc/$$/fd/0 && echo piped");
    ASSERT_TRUE(piped);
    EXPECT_EQ(ReadToEnd(*piped), "piped\n");

    ChildProcessOptions hidden;
    hidden.redirectOutput = false;
    auto quiet = StartShell(
        "for fd in 0 1 2; do test \"$(readlink /proc/$$/fd/$fd)\" = /dev/null || exit 1; done; "
        "echo lost",
        hidden);
    ASSERT_TRUE(quiet);
    EXPECT_EQ(quiet->Wait(), WaitStatus::Exited);
    EXPECT_EQ(quiet->ExitCode(), 0u);
    EXPECT_EQ(quiet->OutputPipeCapacity(), 0u);
    char buffer[16];
    EXPECT_EQ(quiet->ReadOutput(buffer, sizeof buffer).bytes, 0u);
}
#endif

#ifndef _WIN32
// POSIX only: the system limit is /proc/sys/fs/pipe-max-size.
TEST_F(ChildProcessTest, OutputPipeGetsTheAskedCapacityOrTheSystemLimit) {
    std::size_t limit = 0;
    std::ifstream("/proc/sys/fs/pipe-max-size") >> limit;
    auto large = StartShell("exit 0");
    ASSERT_TRUE(large);
    // A privileged process may exceed the system limit; any other gets the limit itself.
    if (large->OutputPipeCapacity() != 4 * kMiB) {
        EXPECT_EQ(large->OutputPipeCapacity(), limit);
    }

    ChildProcessOptions small;
    small.outputPipeCapacity = 64 * 1024;
    auto child = StartShell("exit 0", small);
    ASSERT_TRUE(child);
    EXPECT_EQ(child->OutputPipeCapacity(), 64u * 1024);
}
#endif

TEST_F(ChildProcessTest, RunsInTheGivenWorkingDirectory) {
    platform_test::ScratchDir dir;
    ChildProcessOptions options;
    options.workingDirectory = dir.Path();
    auto child = StartTool({Line({"say-directory"})}, options);
    ASSERT_TRUE(child);
    EXPECT_EQ(ReadToEnd(*child), stand_in::Text(fs::canonical(dir.Path())) + "\n");
}

TEST_F(ChildProcessTest, ReadsNeverWaitAndStopAtWhatIsThere) {
    auto child = StartTool({Line({"print", "0123456789"}), Line({"sleep", "1000"})});
    ASSERT_TRUE(child);
    ASSERT_TRUE(Eventually([&] { return child->OutputAvailable() == 10; }));
    char buffer[8];
    OutputChunk chunk = child->ReadOutput(buffer, 4);
    EXPECT_EQ(chunk.bytes, 4u);
    EXPECT_FALSE(chunk.ended);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    chunk = child->ReadOutput(buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, chunk.bytes), "456789");
    // The child sleeps and holds its end: nothing waits, nothing has ended, the call returns.
    chunk = child->ReadOutput(buffer, sizeof buffer);
    EXPECT_EQ(chunk.bytes, 0u);
    EXPECT_FALSE(chunk.ended);
    child->CloseStreams();
    EXPECT_TRUE(child->ReadOutput(buffer, sizeof buffer).ended);
}

#ifndef _WIN32
// POSIX only: the pipes are told apart through /proc.
TEST_F(ChildProcessTest, ALaterChildHoldsNoneOfAnEarlierChildsPipes) {
    const std::set<std::string> before = OpenPipes();
    auto first = StartShell("echo first; exec sleep 1000");
    ASSERT_TRUE(first);
    std::set<std::string> firstPipes;
    for (const std::string& pipe : OpenPipes())
        if (!before.count(pipe)) firstPipes.insert(pipe);
    ASSERT_EQ(firstPipes.size(), 2u) << "the output pipe and the input pipe";

    auto second = StartShell("for f in /proc/$$/fd/*; do readlink \"$f\"; done");
    ASSERT_TRUE(second);
    const std::string secondFds = ReadToEnd(*second);
    for (const std::string& pipe : firstPipes)
        EXPECT_EQ(secondFds.find(pipe), std::string::npos) << pipe << " leaked into\n" << secondFds;

    // And a child's output ends with the child, while one started after it is still running.
    auto fourth = StartShell("echo fourth");
    ASSERT_TRUE(fourth);
    auto fifth = StartShell("exec sleep 1000");
    ASSERT_TRUE(fifth);
    EXPECT_EQ(ReadToEnd(*fourth), "fourth\n");
}
#endif

#ifndef _WIN32
// POSIX only: the child lists its descriptors through /proc; the Windows runner's handle
// inheritance has its own tests (tests/platform/win32_child_process_test.cpp).
TEST_F(ChildProcessTest, AChildHoldsOnlyTheStandardDescriptorsWhateverTheHostLeftInheritable) {
    InheritableFile host("/etc/hostname");
    ASSERT_GE(host.Get(), 3);
    ASSERT_TRUE(host.InheritedByChildren());

    auto piped = StartShell(kListOwnDescriptors);
    ASSERT_TRUE(piped);
    EXPECT_EQ(ReadToEnd(*piped), "0\n1\n2\n") << "the host's descriptor is " << host.Get();
    EXPECT_EQ(piped->Wait(), WaitStatus::Exited);
    EXPECT_EQ(piped->ExitCode(), 0u);

    // With all three on the null device the exit status tells.
    ChildProcessOptions hidden;
    hidden.redirectOutput = false;
    auto quiet = StartShell(kListOwnDescriptors, hidden);
    ASSERT_TRUE(quiet);
    EXPECT_EQ(quiet->Wait(), WaitStatus::Exited);
    EXPECT_EQ(quiet->ExitCode(), 0u);

    // The host's own copy is untouched and still readable.
    EXPECT_TRUE(host.InheritedByChildren());
    char byte;
    EXPECT_GE(::pread(host.Get(), &byte, 1, 0), 0);
}
#endif

TEST_F(ChildProcessTest, WrittenInputReachesTheChildAndAClosedInputCostsTheHostNothing) {
    // The child echoes the first line of its input.
    auto reader = StartTool({Line({"answer-line"})});
    ASSERT_TRUE(reader);
    EXPECT_TRUE(reader->WriteInput("q\n"));
    EXPECT_EQ(ReadToEnd(*reader), "got q\n");
    EXPECT_EQ(reader->Wait(), WaitStatus::Exited);

#ifndef _WIN32
    // POSIX only: under Wine a write into a pipe whose one reader has closed it still succeeds.
    // A child that closed its input: the write fails, and no SIGPIPE ends this process.
    auto deaf =
        StartTool({Line({"close-input"}), Line({"say", "closed"}), Line({"sleep", "1000"})});
    ASSERT_TRUE(deaf);
    std::string text;
    char buffer[64];
    ASSERT_TRUE(Eventually([&] {
        text.append(buffer, deaf->ReadOutput(buffer, sizeof buffer).bytes);
        return text == "closed\n";
    })) << text;
    EXPECT_FALSE(deaf->WriteInput("q"));
    EXPECT_TRUE(deaf->Kill());
    EXPECT_EQ(deaf->Wait(), WaitStatus::Exited);

#endif
    // Without pipes there is nothing to write to.
    ChildProcessOptions hidden;
    hidden.redirectOutput = false;
    auto silent = StartTool({Line({"exit", "0"})}, hidden);
    ASSERT_TRUE(silent);
    EXPECT_FALSE(silent->WriteInput("q"));
}

TEST_F(ChildProcessTest, AwaitOutputWakesForTextForTheEndOfThePipeAndForTheChildsEnd) {
    const fs::path sleeper = stand_in::Install(m_dir.Path() / "sleeper", {Line({"sleep", "1000"})});
    struct Case {
        const char* name;
        std::vector<std::string> script;
        bool waiting;
        bool ended;
    };
    // The limit only keeps a broken build from hanging; each case wakes long before it.
    const Case cases[] = {
        {"text", {Line({"say", "x"}), Line({"sleep", "1000"})}, true, false},
#ifndef _WIN32
        // POSIX only: under Wine the pipe outlives the child's closing of its standard handles,
        // as with its input above.
        {"pipe closed, child running",
         {Line({"close-output"}), Line({"sleep", "1000"})},
         false,
         true},
#endif
        {"child ended, a grandchild holds the pipe",
         {Line({"start", stand_in::Text(sleeper)}), Line({"exit", "0"})},
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto child = StartTool(c.script);
        ASSERT_TRUE(child);
        OutputState state;
        ASSERT_TRUE(Eventually([&] {
            state = child->AwaitOutput(std::chrono::milliseconds(60000));
            return state.waiting || state.ended ||
                   child->Wait(std::chrono::milliseconds(0)) == WaitStatus::Exited;
        }));
        EXPECT_EQ(state.waiting, c.waiting);
        EXPECT_EQ(state.ended, c.ended);
        child->Kill();
        child->CloseStreams();
        EXPECT_TRUE(child->AwaitOutput(std::chrono::milliseconds(60000)).ended)
            << "a closed pipe has ended";
    }
}

}  // namespace
}  // namespace platform
