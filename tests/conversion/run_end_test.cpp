// The end of a road's run alone, on real files in a directory of the test's own: what stays at the
// output's name, what the polls and the last error are told, and which temporary files go.
#include "conversion/run_end.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "support/test_directory.h"

namespace conversion {
namespace {

namespace fs = std::filesystem;

void Write(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

std::optional<std::string> Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<fs::path> Files(const fs::path& dir) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        files.push_back(entry.path().filename());
    return files;
}

class RunEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_dir = fixtures::OwnTestDirectory("muravel-run-end");
        m_output = m_dir / "out.mp4";
        m_temporary = m_dir / "stage.wav";
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    // A run under way: an earlier file at the output's name when `earlier`, the new output
    // written where the end staged it, and one temporary file.
    void StartRun(CRunEnd& end, bool earlier) {
        if (earlier) Write(m_output, "earlier");
        ASSERT_TRUE(end.StageOutput(m_output));
        Write(end.StagedPath(), "converted");
        Write(m_temporary, "pcm");
        end.AddTemporary(m_temporary);
        m_state.Set(TConversionState::kRunning);
    }

    // One poll after the run's end, as a road makes it: judged (committing or dropping the
    // output), reported, dropped, cleaned up and idle. The code the poll tells.
    TORVConverterErrorCode EndPoll(CRunEnd& end, TORVConverterErrorCode judgement) {
        TORVConverterErrorCode code = ORV_CONVERTER_ERROR_SUCCESS;
        const TORVConverterErrorCode failure = end.Judge([&] {
            ++m_judgements;
            if (judgement != ORV_CONVERTER_ERROR_SUCCESS) return judgement;
            return end.Commit() ? ORV_CONVERTER_ERROR_SUCCESS
                                : ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME;
        });
        if (failure != ORV_CONVERTER_ERROR_SUCCESS) end.Report(failure, &code);
        end.Drop();
        end.RemoveTemporaries();
        end.GoIdle();
        return code;
    }

    fs::path m_dir;
    fs::path m_output;
    fs::path m_temporary;
    CSafeValue<TORVConverterErrorCode> m_lastError{ORV_CONVERTER_ERROR_SUCCESS};
    CSafeValue<TConversionState> m_state{TConversionState::kIdle};
    int m_judgements = 0;
};

TEST_F(RunEndTest, EachEndIsJudgedAndReportedOnceAndLeavesOnlyTheOutput) {
    const struct {
        const char* name;
        bool earlier;
        TORVConverterErrorCode judgement;
        // What the output's name holds afterwards, nothing for no file.
        std::optional<std::string> output;
    } cases[] = {
        {"success", false, ORV_CONVERTER_ERROR_SUCCESS, "converted"},
        {"success over an earlier output", true, ORV_CONVERTER_ERROR_SUCCESS, "converted"},
        {"failure", false, ORV_CONVERTER_ERROR_DECODE_FAILED, std::nullopt},
        {"failure beside an earlier output", true, ORV_CONVERTER_ERROR_UNKNOWN, "earlier"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(m_output);
        m_lastError.Set(ORV_CONVERTER_ERROR_SUCCESS);
        m_judgements = 0;
        CRunEnd end(m_lastError, m_state);
        StartRun(end, c.earlier);

        EXPECT_EQ(EndPoll(end, c.judgement), c.judgement);
        // Polled again, the run is neither judged nor reported a second time.
        EXPECT_EQ(EndPoll(end, ORV_CONVERTER_ERROR_INTERNAL), ORV_CONVERTER_ERROR_SUCCESS);
        EXPECT_EQ(EndPoll(end, ORV_CONVERTER_ERROR_INTERNAL), ORV_CONVERTER_ERROR_SUCCESS);
        EXPECT_EQ(m_judgements, 1);
        EXPECT_TRUE(end.Judged());
        EXPECT_EQ(end.Failed(), c.judgement != ORV_CONVERTER_ERROR_SUCCESS);
        EXPECT_EQ(m_lastError.Get(), c.judgement);
        EXPECT_EQ(m_state.Get(), TConversionState::kIdle);

        EXPECT_EQ(Read(m_output), c.output);
        const std::vector<fs::path> left =
            c.output ? std::vector<fs::path>{m_output.filename()} : std::vector<fs::path>{};
        EXPECT_EQ(Files(m_dir), left);
    }
}

TEST_F(RunEndTest, ARunLeftBeforeItsEndKeepsTheEarlierOutputAndReportsNothing) {
    enum class TLeave { kStop, kRefuse, kRelease };
    const struct {
        const char* name;
        TLeave leave;
        bool temporaryStays;
        TConversionState state;
        TORVConverterErrorCode lastError;
    } cases[] = {
        // Close: the road says whether it goes idle.
        {"stopped", TLeave::kStop, false, TConversionState::kRunning, ORV_CONVERTER_ERROR_SUCCESS},
        {"refused", TLeave::kRefuse, false, TConversionState::kIdle, ORV_CONVERTER_ERROR_INTERNAL},
        // The road let go without Stop: the files it made are its own to remove.
        {"let go", TLeave::kRelease, true, TConversionState::kRunning, ORV_CONVERTER_ERROR_SUCCESS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(m_temporary);
        m_lastError.Set(ORV_CONVERTER_ERROR_SUCCESS);
        {
            CRunEnd end(m_lastError, m_state);
            StartRun(end, true);
            if (c.leave == TLeave::kStop) end.Stop();
            if (c.leave == TLeave::kRefuse) end.Refuse(ORV_CONVERTER_ERROR_INTERNAL);
            EXPECT_FALSE(end.Reported());
            EXPECT_FALSE(end.Judged());
        }
        EXPECT_EQ(m_state.Get(), c.state);
        EXPECT_EQ(m_lastError.Get(), c.lastError);
        EXPECT_EQ(Read(m_output), "earlier");
        EXPECT_EQ(fs::exists(m_temporary), c.temporaryStays);
        EXPECT_EQ(Files(m_dir).size(), c.temporaryStays ? 2u : 1u);
    }
}

TEST_F(RunEndTest, AFailureKeptForTheNextPollIsReportedOnceAndJudgesTheRun) {
    CRunEnd end(m_lastError, m_state);
    EXPECT_FALSE(end.ReportDeferredFailure(nullptr));
    end.DeferFailure(ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME);
    end.DeferFailure(ORV_CONVERTER_ERROR_INTERNAL);  // the first cause is the one told
    EXPECT_TRUE(end.HasDeferredFailure());
    EXPECT_EQ(m_lastError.Get(), ORV_CONVERTER_ERROR_SUCCESS);

    TORVConverterErrorCode code = ORV_CONVERTER_ERROR_SUCCESS;
    EXPECT_TRUE(end.ReportDeferredFailure(&code));
    EXPECT_EQ(code, ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME);
    EXPECT_EQ(m_lastError.Get(), ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME);
    EXPECT_TRUE(end.Judged());
    EXPECT_TRUE(end.Failed());

    code = ORV_CONVERTER_ERROR_SUCCESS;
    EXPECT_FALSE(end.ReportDeferredFailure(&code));
    end.Report(ORV_CONVERTER_ERROR_UNKNOWN, &code);
    EXPECT_EQ(code, ORV_CONVERTER_ERROR_SUCCESS);
    EXPECT_EQ(m_lastError.Get(), ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME);
}

TEST_F(RunEndTest, AReleasedTemporaryFileStaysAndTheOthersGo) {
    CRunEnd end(m_lastError, m_state);
    const fs::path kept = m_dir / "result.mp3";
    Write(kept, "only copy");
    Write(m_temporary, "pcm");
    end.AddTemporary(kept);
    end.AddTemporary(m_temporary);
    end.ReleaseTemporary(kept);
    end.RemoveTemporaries();
    EXPECT_EQ(Files(m_dir), std::vector<fs::path>{kept.filename()});
    // Forgotten once removed: a file of the same name made later is not the run's.
    Write(m_temporary, "someone else's");
    end.Stop();
    EXPECT_TRUE(fs::exists(m_temporary));
}

TEST_F(RunEndTest, NoOutputIsStagedWhereNoFileCanBeMade) {
    CRunEnd end(m_lastError, m_state);
    std::error_code error;
    EXPECT_FALSE(end.StageOutput(m_dir / "missing" / "out.mp4", &error));
    EXPECT_TRUE(error);
    EXPECT_FALSE(end.HasStagedOutput());
    EXPECT_FALSE(end.Commit());
}

}  // namespace
}  // namespace conversion
