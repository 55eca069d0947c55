// The poller every road reads its tool runs through: how a run's end is judged, the drain after
// it, and the counting of error texts.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "conversion/tool_run.h"
#include "process/process_probe.h"
#include "support/stand_in_tool.h"
#include "support/test_directory.h"

namespace {

namespace fs = std::filesystem;
using conversion::CErrorTextCounter;
using conversion::CToolRun;
using conversion::TConsoleMarkers;
using conversion::TRunnerState;

using stand_in::Line;

// Neither text occurs in anything the tools below are told to say.
TConsoleMarkers NoMarkers() { return {{"banner end"}, "closing text"}; }

// Polls Running() until it turns false. The expectation is not fatal, so a tool that outlives the
// polling fails the test while the caller still carries on with its own checks.
void WaitForEnd(const CToolRun& run) {
    EXPECT_TRUE(process_test::Eventually([&] { return !run.Running(); }));
}

class ToolRunTest : public ::testing::Test {
  protected:
    void SetUp() override { m_dir = fixtures::OwnTestDirectory("tool_run"); }
    void TearDown() override { fs::remove_all(m_dir); }
    // A stand-in tool of its own name doing `lines`.
    fs::path Tool(const std::string& name, const std::vector<std::string>& lines) const {
        // The name becomes the file name below m_dir, so tools asked for under one name share one
        // path. The table below asks for exits0 four times, with the same lines each time.
        return stand_in::Install(m_dir / name, lines);
    }
    fs::path m_dir;
};

TEST_F(ToolRunTest, TheEndIsJudgedOnTheStartTheStatusAndTheOutput) {
    const fs::path written = m_dir / "written";
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before a run is judged on it.
    std::ofstream(written) << "media";
    const fs::path empty = m_dir / "empty";
    // Braces are needed: with parentheses this would declare a stream called `empty` instead of
    // creating a file of zero length.
    std::ofstream{empty};
    const struct {
        const char* name;
        fs::path tool;
        // Null means that no output file is asked about. The address of m_dir marks the row whose
        // output is missing; the loop swaps it for missingOutput.
        const fs::path* output;
        TORVConverterErrorCode expected;
    } cases[] = {
        {"no tool", fs::path(), nullptr, ORV_CONVERTER_ERROR_INTERNAL},
        {"a tool that is not there", m_dir / "missing", nullptr, ORV_CONVERTER_ERROR_INTERNAL},
        {"non-zero status", Tool("exits3", {Line({"exit", "3"})}), nullptr,
         ORV_CONVERTER_ERROR_UNKNOWN},
        {"killed by a signal", Tool("crashes", {Line({"crash"})}), nullptr,
         ORV_CONVERTER_ERROR_UNKNOWN},
        {"no output file", Tool("exits0", {Line({"exit", "0"})}), &m_dir,
         ORV_CONVERTER_ERROR_UNKNOWN},
        {"an empty output file", Tool("exits0", {Line({"exit", "0"})}), &empty,
         ORV_CONVERTER_ERROR_UNKNOWN},
        {"an output file with bytes", Tool("exits0", {Line({"exit", "0"})}), &written,
         ORV_CONVERTER_ERROR_SUCCESS},
        {"no output asked about", Tool("exits0", {Line({"exit", "0"})}), nullptr,
         ORV_CONVERTER_ERROR_SUCCESS},
    };
    const fs::path missingOutput = m_dir / "never-written";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CToolRun run(c.tool, NoMarkers(), logs::CTaggedLog());
        const bool started = run.Start({});
        // The expected code also tells whether Start must succeed, as only the two rows without a
        // usable tool expect the internal error. A failed start skips none of the steps below, so
        // such a run must count as not running too.
        EXPECT_EQ(started, c.expected != ORV_CONVERTER_ERROR_INTERNAL);
        WaitForEnd(run);
        run.Drain([](std::string_view) { return true; });
        const fs::path* output = c.output == &m_dir ? &missingOutput : c.output;
        EXPECT_EQ(run.JudgeEnd(output), c.expected);
        // A run is judged once: a later poll reports nothing more.
        EXPECT_EQ(run.JudgeEnd(output), ORV_CONVERTER_ERROR_SUCCESS);
    }
}

TEST_F(ToolRunTest, TheDrainHandsOverEveryChunkUntilTheReaderHasEnough) {
    // More than one chunk of text, and a last line that must not be lost.
    const fs::path tool = Tool("lines", {Line({"say-lines", "300", "line"})});
    CToolRun run(tool, NoMarkers(), logs::CTaggedLog());
    ASSERT_TRUE(run.Start({}));
    // The tool is gone before the first chunk is drained, so output left behind by an ended
    // process must still be readable.
    WaitForEnd(run);
    std::string text;
    run.Drain([&](std::string_view chunk) {
        EXPECT_LE(chunk.size(), CToolRun::kChunkSize);
        text.append(chunk);
        return true;
    });
    EXPECT_EQ(text.substr(0, 7), "line 0\n");
    EXPECT_EQ(text.substr(text.size() - 9), "line 299\n");

    CToolRun stopped(tool, NoMarkers(), logs::CTaggedLog());
    ASSERT_TRUE(stopped.Start({}));
    WaitForEnd(stopped);
    int chunks = 0;
    // The first call raises chunks to 1, and 1 < 1 is false, so the reader has enough at once. A
    // drain that ignored the answer would call again and leave a higher count.
    stopped.Drain([&](std::string_view) { return ++chunks < 1; });
    EXPECT_EQ(chunks, 1);
}

TEST_F(ToolRunTest, ARunningToolIsReadInChunksAndCanBeKilled) {
    // The sleep keeps the tool alive after its only line, so that both the reads and Terminate
    // meet a live process.
    CToolRun run(Tool("sleeps", {Line({"say", "started"}), Line({"sleep", "30"})}), NoMarkers(),
                 logs::CTaggedLog());
    ASSERT_TRUE(run.Start({}));
    std::string text;
    // A read may bring nothing or only part of the line, so the pieces are added up over the polls
    // until the text is complete.
    EXPECT_TRUE(process_test::Eventually([&] {
        text.append(run.ReadChunk());
        return text == "started\n";
    }));
    EXPECT_EQ(run.State(), TRunnerState::kRunning);
    // No wait follows: the run must already count as ended when Terminate returns.
    run.Terminate();
    EXPECT_FALSE(run.Running());
    EXPECT_EQ(run.JudgeEnd(), ORV_CONVERTER_ERROR_UNKNOWN);
}

// Count returns true when the conversion has to end, and writes the error to the caller's code
// only when it reports it.
TEST(ErrorTextCounterTest, EightDecodingErrorsAreForgivenTheNinthEndsTheConversion) {
    CSafeValue<TORVConverterErrorCode> lastError{ORV_CONVERTER_ERROR_SUCCESS};
    CErrorTextCounter counter(&lastError);
    TORVConverterErrorCode code = ORV_CONVERTER_ERROR_SUCCESS;
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(counter.Count(ORV_CONVERTER_ERROR_DECODE_FAILED, &code));
    EXPECT_EQ(code, ORV_CONVERTER_ERROR_SUCCESS);
    EXPECT_TRUE(counter.Count(ORV_CONVERTER_ERROR_DECODE_FAILED, &code));
    EXPECT_EQ(code, ORV_CONVERTER_ERROR_DECODE_FAILED);
    EXPECT_EQ(lastError.Get(), ORV_CONVERTER_ERROR_DECODE_FAILED);

    // A text that is no error, or an error of another kind, breaks the run of decoding errors.
    CErrorTextCounter forgiving(&lastError);
    code = ORV_CONVERTER_ERROR_SUCCESS;
    for (int i = 0; i < 8; ++i) forgiving.Count(ORV_CONVERTER_ERROR_DECODE_FAILED, &code);
    forgiving.Forgive();
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(forgiving.Count(ORV_CONVERTER_ERROR_DECODE_FAILED, &code));
    // Sixteen decoding errors have been counted by now, but never nine without a break, so none of
    // them was reported.
    EXPECT_EQ(code, ORV_CONVERTER_ERROR_SUCCESS);
    // Any other recognised error is reported at once but does not end the run by itself; said
    // again, it is not reported again.
    EXPECT_FALSE(forgiving.Count(ORV_CONVERTER_ERROR_INVALID_PRESET, &code));
    EXPECT_EQ(code, ORV_CONVERTER_ERROR_INVALID_PRESET);
    // Reset, so that a second report of the same error would show in the code.
    code = ORV_CONVERTER_ERROR_SUCCESS;
    EXPECT_FALSE(forgiving.Count(ORV_CONVERTER_ERROR_INVALID_PRESET, &code));
    EXPECT_EQ(code, ORV_CONVERTER_ERROR_SUCCESS);
    // Eight decoding errors came before the preset errors and eight follow. Had the other kind
    // left the count standing, the first of these would be the ninth.
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(forgiving.Count(ORV_CONVERTER_ERROR_DECODE_FAILED, &code));
}

}  // namespace
