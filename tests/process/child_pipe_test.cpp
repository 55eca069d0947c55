// Two children chained by a pipe, one's standard output into the other's standard input: by the
// platform's children and by the runner. The host keeps no end of the pipe once it has handed it
// over, so the reader sees the end of its input and the writer a broken pipe.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "platform/process.h"
#include "process/execute.h"
#include "process/process_probe.h"
#include "support/stand_in_tool.h"
#include "support/test_directory.h"

namespace {

namespace fs = std::filesystem;
using platform::ChildPipe;
using platform::ChildProcess;
using platform::ChildProcessOptions;
using platform::OutputChunk;
using platform::WaitStatus;
using process_test::Eventually;
using process_test::HasChildren;
#ifndef _WIN32
using process_test::kListOwnDescriptors;
#endif
using stand_in::Line;

// The children are copies of the stand-in tool doing what their scripts say, in a directory of
// the test's own.
class ChildPipeTest : public ::testing::Test {
  protected:
    void SetUp() override { m_dir = fixtures::OwnTestDirectory("muravel-child-pipe"); }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    fs::path Tool(const std::vector<std::string>& lines) {
        return stand_in::Install(m_dir / ("tool" + std::to_string(++m_tools)), lines);
    }
    std::unique_ptr<ChildProcess> StartTool(const std::vector<std::string>& lines,
                                            ChildPipe* inputFrom, ChildPipe* outputTo,
                                            std::error_code* error = nullptr) {
        ChildProcessOptions options;
        options.inputFrom = inputFrom;
        options.outputTo = outputTo;
        return ChildProcess::Start(Tool(lines), {}, options, error);
    }

    fs::path m_dir;
    int m_tools = 0;
};

#ifndef _WIN32
constexpr char kShell[] = "/bin/sh";

std::unique_ptr<ChildProcess> StartShell(const std::string& script, ChildPipe* inputFrom,
                                         ChildPipe* outputTo, std::error_code* error = nullptr) {
    ChildProcessOptions options;
    options.inputFrom = inputFrom;
    options.outputTo = outputTo;
    return ChildProcess::Start(kShell, {"-c", script}, options, error);
}
#endif

// Everything in a child's console pipe, up to the pipe's end.
std::string ConsoleText(ChildProcess& child) {
    std::string text;
    char buffer[4096];
    const bool ended = Eventually([&] {
        const OutputChunk chunk = child.ReadOutput(buffer, sizeof buffer);
        text.append(buffer, chunk.bytes);
        return chunk.ended;
    });
    EXPECT_TRUE(ended) << "the console pipe never ended";
    return text;
}

std::unique_ptr<ChildPipe> MakePipe() {
    std::error_code error;
    std::unique_ptr<ChildPipe> pipe = ChildPipe::Create(&error);
    EXPECT_TRUE(pipe) << error.message();
    return pipe;
}

TEST_F(ChildPipeTest, TheReaderGetsTheWritersOutputAndItsEndWhileThePipeLives) {
    // Either child may start first; the writer's console text stays its own.
    for (const bool readerFirst : {true, false}) {
        SCOPED_TRACE(readerFirst ? "reader first" : "writer first");
        const std::unique_ptr<ChildPipe> pipe = MakePipe();
        ASSERT_TRUE(pipe);
        std::unique_ptr<ChildProcess> reader, writer;
        const auto startReader = [&] {
            reader = StartTool({Line({"pass-input"}), Line({"say", " read"}),
                                Line({"say-error", "reader-console"})},
                               pipe.get(), nullptr);
        };
        if (readerFirst) startReader();
        writer = StartTool({Line({"print", "one two"}), Line({"say-error", "writer-console"})},
                           nullptr, pipe.get());
        if (!readerFirst) startReader();
        ASSERT_TRUE(reader && writer);
        // The pipe object is still alive here: the host holds no end that would keep the reader
        // waiting.
        EXPECT_EQ(ConsoleText(*writer), "writer-console\n");
        EXPECT_EQ(ConsoleText(*reader), "one two read\nreader-console\n");
        EXPECT_EQ(reader->Wait(), WaitStatus::Exited);
        EXPECT_EQ(reader->ExitCode(), 0u);
        EXPECT_EQ(writer->Wait(), WaitStatus::Exited);
        EXPECT_EQ(writer->ExitCode(), 0u);
    }
}

TEST_F(ChildPipeTest, TheWriterSeesABrokenPipeOnceTheReaderIsGone) {
    const std::unique_ptr<ChildPipe> pipe = MakePipe();
    ASSERT_TRUE(pipe);
    auto reader = StartTool({Line({"exit", "3"})}, pipe.get(), nullptr);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->Wait(), WaitStatus::Exited);
    EXPECT_EQ(reader->ExitCode(), 3u);
    // It writes for ever, until the write fails.
    auto writer = StartTool({Line({"say-forever", "y"})}, nullptr, pipe.get());
    ASSERT_TRUE(writer);
    EXPECT_EQ(writer->Wait(), WaitStatus::Exited);
#ifdef _WIN32
    // No signal: the failed write ends it with its own status.
    EXPECT_EQ(writer->ExitCode(), 1u);
#else
    EXPECT_EQ(writer->ExitCode(), 128u + SIGPIPE);
#endif
}

TEST_F(ChildPipeTest, EachEndGoesToOneStartEvenAFailedOne) {
    const std::unique_ptr<ChildPipe> pipe = MakePipe();
    ASSERT_TRUE(pipe);
    // A writer that cannot be started takes its end all the same: the reader sees an empty
    // input rather than waiting for ever.
    std::error_code error;
    ChildProcessOptions options;
    options.outputTo = pipe.get();
    EXPECT_FALSE(ChildProcess::Start("/nonexistent/tool", {}, options, &error));
    EXPECT_EQ(error, std::make_error_code(std::errc::no_such_file_or_directory));
    auto reader = StartTool({Line({"count-input"})}, pipe.get(), nullptr);
    ASSERT_TRUE(reader);
    EXPECT_EQ(ConsoleText(*reader), "0\n");

    // Both ends have gone: a second start on either refuses, and leaves no child.
    for (const bool input : {true, false}) {
        SCOPED_TRACE(input ? "input" : "output");
        std::error_code again;
        EXPECT_FALSE(StartTool({Line({"exit", "0"})}, input ? pipe.get() : nullptr,
                               input ? nullptr : pipe.get(), &again));
        EXPECT_EQ(again, std::make_error_code(std::errc::bad_file_descriptor));
    }
    EXPECT_EQ(reader->Wait(), WaitStatus::Exited);
    EXPECT_FALSE(HasChildren());
}

#ifndef _WIN32
// POSIX only: the child lists its descriptors through /proc; the Windows runner's handle
// inheritance has its own tests (tests/platform/win32_child_process_test.cpp).
TEST_F(ChildPipeTest, AChainedChildHoldsTheStandardThreeAloneAndNoInputPipe) {
    // Started while the host still holds the other end, the reader must not inherit it.
    const std::unique_ptr<ChildPipe> pipe = MakePipe();
    ASSERT_TRUE(pipe);
    for (const bool reader : {true, false}) {
        SCOPED_TRACE(reader ? "reader" : "writer");
        // The listing goes to the console pipe, which stays standard error.
        auto child = StartShell(std::string("exec 1>&2; ") + kListOwnDescriptors,
                                reader ? pipe.get() : nullptr, reader ? nullptr : pipe.get());
        ASSERT_TRUE(child);
        // The reader's standard input is the chain's, not a pipe of the host's.
        if (reader) {
            EXPECT_FALSE(child->WriteInput("q"));
        }
        const std::string text = ConsoleText(*child);
        EXPECT_EQ(child->Wait(), WaitStatus::Exited);
        EXPECT_EQ(child->ExitCode(), 0u) << "descriptors: " << text;
    }
}
#endif

// The runner's way in: the same chain through two runners, and a stop of the reader.
TEST_F(ChildPipeTest, TwoRunnersChainedByAPipe) {
    std::shared_ptr<ChildPipe> pipe = MakePipe();
    ASSERT_TRUE(pipe);
    CExecute reader(Tool({Line({"pass-input-upper"})}), true, false);
    CExecute writer(Tool({Line({"say", "stream"}), Line({"say-error", "console"})}), true, false);
    reader.ReadInputFrom(pipe);
    writer.WriteOutputTo(pipe);
    ASSERT_TRUE(reader.Run({}));
    ASSERT_TRUE(writer.Run({}));
    // The runners have handed their ends over: ours is the last reference.
    EXPECT_EQ(pipe.use_count(), 1);
    pipe.reset();
    std::string readerText, writerText;
    char buffer[1025] = {};
    EXPECT_TRUE(Eventually([&] {
        while (std::size_t n = reader.ReadOutput(buffer, 1024)) readerText.append(buffer, n);
        while (std::size_t n = writer.ReadOutput(buffer, 1024)) writerText.append(buffer, n);
        return reader.runState.load() != 1 && writer.runState.load() != 1 &&
               readerText == "STREAM\n" && writerText == "console\n";
    })) << readerText
        << "|" << writerText;
    EXPECT_EQ(reader.exitCode, 0u);

    // A reader of a chain cannot be asked to quit through its input: Stop kills it.
    std::shared_ptr<ChildPipe> second = MakePipe();
    ASSERT_TRUE(second);
    CExecute waiting(Tool({Line({"pass-input"})}), true, false);
    waiting.ReadInputFrom(second);
    ASSERT_TRUE(waiting.Run({}));
    EXPECT_FALSE(waiting.Stop(std::chrono::milliseconds(100)));
    EXPECT_EQ(waiting.runState, -1);
}

TEST_F(ChildPipeTest, ARunnerThatCannotStartGivesItsEndUp) {
    std::shared_ptr<ChildPipe> pipe = MakePipe();
    ASSERT_TRUE(pipe);
    CExecute reader(Tool({Line({"count-input"})}), true, false);
    reader.ReadInputFrom(pipe);
    ASSERT_TRUE(reader.Run({}));
    // An argument that is no text fails before any child starts.
    CExecute writer(Tool({Line({"exit", "0"})}), true, false);
    writer.WriteOutputTo(pipe);
    EXPECT_FALSE(writer.Run({std::wstring(1, static_cast<wchar_t>(0xD800))}));
    EXPECT_EQ(pipe.use_count(), 1);
    pipe.reset();
    std::string text;
    char buffer[1025] = {};
    EXPECT_TRUE(Eventually([&] {
        while (std::size_t n = reader.ReadOutput(buffer, 1024)) text.append(buffer, n);
        return reader.runState.load() != 1 && text == "0\n";
    })) << text;
}

}  // namespace
