// The MP3 road stopped in the middle, and the ways it can fail.
#include <cstdlib>
#include <string>

#include "audio_mp3/mp3_road_fixture.h"
#include "platform/scratch.h"
#include "process/process_probe.h"

namespace mp3_test {
namespace {

using process_test::HasChildren;

class Mp3FailureTest : public Mp3RoadTest {
  protected:
    void TearDown() override {
        if (!m_savedPath.empty()) ::setenv("PATH", m_savedPath.c_str(), 1);
        Mp3RoadTest::TearDown();
    }
    std::string m_savedPath;
};

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

TEST_F(Mp3FailureTest, CloseDuringTheWavStageLeavesNothing) {
    ASSERT_EQ(OpenFile(LongAudio()), S_OK);
    AskForMp3();
    ASSERT_EQ(Save(Output("stopped.mp3")), S_OK);
    EXPECT_EQ(State(), 2);
    EXPECT_EQ(m_object->Close(), S_OK);
    EXPECT_EQ(m_object->Road(), nullptr);
    EXPECT_EQ(State(), 0);
    EXPECT_FALSE(HasChildren());
    EXPECT_TRUE(TempDirectoryEmpty());
    double time = 0;
    TORVConverterErrorCode code = ORV_CONVERTER_ERROR_INTERNAL;
    EXPECT_EQ(m_object->GetTimeProcessedEx(&time, &code), S_OK);
    EXPECT_EQ(time, -1.0);
}

TEST_F(Mp3FailureTest, CloseDuringTheEncoderLeavesNothing) {
    ASSERT_EQ(OpenFile(LongAudio()), S_OK);
    AskForMp3(-3, 0, 2);
    // A non-ASCII name: the encoder writes a temporary file, which must go too.
    ASSERT_EQ(Save(Output("stopp \xc3\xa9.mp3")), S_OK);
    // The stream moves the time past the middle, with the encoder reading it, before both are
    // stopped.
    const TPollResult result = PollUntil([&](const TPollResult& so_far) {
        return Road() && Road()->HasEncoderRun() && so_far.times.back() > 60.0;
    });
    // The stream may have reached the input's end (120 s) by the poll that saw it past the middle
    // on a loaded machine; what counts is that the encoder still runs when Close comes.
    ASSERT_FALSE(result.ended);
    EXPECT_LE(result.times.back(), 120.0);
    EXPECT_EQ(m_object->Close(), S_OK);
    EXPECT_EQ(m_object->Road(), nullptr);
    EXPECT_FALSE(HasChildren());
    EXPECT_TRUE(TempDirectoryEmpty());
}

TEST_F(Mp3FailureTest, AnOutputThatCannotBeWrittenIsAnError) {
    // An output that no directory can hold is refused by Save, before the WAV stage.
    std::ofstream(Output("plain-file")) << "x";
    ASSERT_EQ(OpenFile(H264Clip()), S_OK);
    AskForMp3();
    EXPECT_EQ(Save(Output("plain-file") / "out.mp3"), E_FAIL);
    EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME);
    EXPECT_EQ(Road(), nullptr);
    EXPECT_EQ(TempFileCount(), 0u);
    EXPECT_FALSE(HasChildren());

    // The output's directory becomes a file while the WAV stage runs.
    const struct {
        const char* name;
        TORVConverterErrorCode code;
        std::size_t tempFilesLeft;
    } cases[] = {
        // The encoder cannot create the file beside the output.
        {"out.mp3", ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME, 0},
        // The encoder's temporary result can be put nowhere: it is kept, the only copy.
        {"\xc3\xa4.mp3", ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path directory = Output("going");
        fs::remove_all(directory);
        fs::create_directory(directory);
        ASSERT_EQ(OpenFile(H264Clip()), S_OK);
        AskForMp3();
        ASSERT_EQ(Save(directory / c.name), S_OK);
        fs::remove_all(directory);
        std::ofstream(directory) << "x";
        const TPollResult result = PollToEnd();
        ASSERT_EQ(result.codes.size(), 1u);
        EXPECT_EQ(result.codes[0], c.code);
        EXPECT_EQ(LastError(), c.code);
        EXPECT_EQ(TempFileCount(), c.tempFilesLeft);
        EXPECT_FALSE(HasChildren());
        // Reported once; later polls tell only the end.
        double time = 0;
        TORVConverterErrorCode code = ORV_CONVERTER_ERROR_INTERNAL;
        EXPECT_EQ(m_object->GetTimeProcessedEx(&time, &code), S_OK);
        EXPECT_EQ(time, -1.0);
        EXPECT_EQ(code, ORV_CONVERTER_ERROR_SUCCESS);
        for (const auto& entry : fs::directory_iterator(m_dir / "tmp")) {
            EXPECT_GT(fs::file_size(entry.path()), 0u);
            fs::remove(entry.path());
        }
    }
}

TEST_F(Mp3FailureTest, AnInputWithoutSoundFailsInTheWavStage) {
    ASSERT_EQ(OpenFile(fixtures::Media("mp3_road_silent_video.mp4",
                                       "-f lavfi -i testsrc=size=160x120:rate=10:duration=1 "
                                       "-c:v libx264 -preset ultrafast")),
              S_OK);
    AskForMp3();
    ASSERT_EQ(Save(Output("none.mp3")), S_OK);
    const TPollResult result = PollToEnd();
    ASSERT_EQ(result.codes.size(), 1u);
    EXPECT_NE(result.codes[0], ORV_CONVERTER_ERROR_SUCCESS);
    EXPECT_FALSE(fs::exists(Output("none.mp3")));
    EXPECT_TRUE(TempDirectoryEmpty());
}

TEST_F(Mp3FailureTest, AMissingEncoderIsAnError) {
    const std::string ffmpeg = Trimmed(fixtures::ToolPath("ffmpeg").string());
    ASSERT_FALSE(ffmpeg.empty());
    const fs::path tools = m_dir / "only-ffmpeg";
    fs::create_directories(tools);
#ifdef _WIN32
    // No symbolic links without a privilege: a copy of the tool with the libraries it loads.
    for (const auto& entry : fs::directory_iterator(fs::path(ffmpeg).parent_path()))
        if (entry.path() == fs::path(ffmpeg) || entry.path().extension() == ".dll")
            fs::copy_file(entry.path(), tools / entry.path().filename());
#else
    fs::create_symlink(ffmpeg, tools / "ffmpeg");
#endif
    m_savedPath = std::getenv("PATH");
    ::setenv("PATH", tools.c_str(), 1);
    // The Windows suite names the build's tools directory, which holds the encoder too.
    const platform_test::ScopedEnv noToolsDir("MURAVEL_TOOLS_DIR", nullptr);

    // Straight to the encoder, and before a WAV stage (the encoder starts first, so nothing
    // decodes for nothing): the first poll tells, and nothing runs.
    const struct {
        fs::path input;
        const char* output;
    } cases[] = {{PcmWav(), "direct.mp3"}, {H264Clip(), "staged.mp3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        ASSERT_EQ(OpenFile(c.input), S_OK);
        AskForMp3();
        ASSERT_EQ(Save(Output(c.output)), S_OK);
        EXPECT_EQ(State(), 0);
        EXPECT_FALSE(HasChildren());
        const TPollResult result = PollToEnd();
        ASSERT_EQ(result.codes.size(), 1u);
        EXPECT_EQ(result.codes[0], ORV_CONVERTER_ERROR_INTERNAL);
        EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_INTERNAL);
        EXPECT_TRUE(TempDirectoryEmpty());
        EXPECT_FALSE(fs::exists(Output(c.output)));
    }
}

}  // namespace
}  // namespace mp3_test
