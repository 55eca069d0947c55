// What Save refuses before it starts anything: an output that is the input under another name,
// an output directory that is missing or may not be written, an input gone since Open.
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "conversion_fixture.h"
#include "process/process_probe.h"

namespace conversion_test {
namespace {

using process_test::HasChildren;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, so comparing with earlier, non-empty contents also notices a file that has vanished.
std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// kProcess asks for H.264 video, kMp3 for MP3 sound without video. The refusals about names and
// directories are tried with both.
enum class TRoad { kProcess, kMp3 };

// Checks that Save turns a request down before it has any effect. A test opens an input, picks the
// formats through AskFor and hands the output to ExpectRefused, which looks at the result, the
// error code, the road, the child processes and the temporary directory. Some tests change the
// working directory, which belongs to the whole process, so the fixture saves and restores it.
class SaveRefusalTest : public ConversionTest {
  protected:
    void SetUp() override {
        ConversionTest::SetUp();
        m_oldWorkingDirectory = fs::current_path();
    }
    void TearDown() override {
        // Leaves m_dir before the base class cleans up; Windows, for one, does not delete a
        // directory that is some process's current one.
        fs::current_path(m_oldWorkingDirectory);
        ConversionTest::TearDown();
    }
    // A copy of the clip of our own, for the test to lose if Save lets it.
    fs::path OwnInput() {
        const fs::path input = Output("big.mp4");
        fs::copy_file(H264Clip(), input, fs::copy_options::overwrite_existing);
        return input;
    }
    // A failed ASSERT in here returns only from this helper; the test itself goes on and reports
    // what follows from it.
    void AskFor(TRoad road) {
        if (road == TRoad::kProcess) {
            ASSERT_EQ(m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_H264_MAIN, 0, 0, 0, 0), S_OK);
        } else {
            ASSERT_EQ(m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_UNKNOWN, 0, 0, 0, 0), S_OK);
            ASSERT_EQ(m_object->SetOutputAudioFormat(ORV_AUDIO_FORMAT_MP3, 128000, 44100, 2), S_OK);
        }
    }
    // Save refused `output` with `code`, and nothing was started.
    void ExpectRefused(const fs::path& output, TORVConverterErrorCode code) {
        EXPECT_EQ(Save(output), E_FAIL);
        EXPECT_EQ(LastError(), code);
        // No road means that Save gave up before it set up a conversion, not that it started one
        // and stopped it.
        EXPECT_EQ(m_object->Road(), nullptr);
        EXPECT_FALSE(HasChildren());
        EXPECT_TRUE(TempDirectoryEmpty());
    }

    fs::path m_oldWorkingDirectory;
};

TEST_F(SaveRefusalTest, AudioTheContainerCannotHoldIsRefused) {
    const struct {
        const char* name;
        TORVVideoFormatType video;
        TORVAudioFormatType audio;
        const char* extension;
    } cases[] = {
        {"WebM with AAC", ORV_VIDEO_FORMAT_WEBM, ORV_AUDIO_FORMAT_AAC, "webm"},
        {"MP4 with PCM", ORV_VIDEO_FORMAT_H264_MAIN, ORV_AUDIO_FORMAT_PCM_S16LE, "mp4"},
        {"MP4 with FLAC", ORV_VIDEO_FORMAT_MPEG4, ORV_AUDIO_FORMAT_FLAC, "mp4"},
        {"DVD with AAC", ORV_VIDEO_FORMAT_DVD, ORV_AUDIO_FORMAT_AAC, "vob"},
        {"SWF with AAC", ORV_VIDEO_FORMAT_SWF, ORV_AUDIO_FORMAT_AAC, "swf"},
        {"Matroska with APE", ORV_VIDEO_FORMAT_MKV, ORV_AUDIO_FORMAT_APE, "mkv"},
    };
    // One Open is enough: a refusal leaves the input open, and each row sets both the video and
    // the audio format, so nothing carries over from the row before.
    ASSERT_EQ(OpenFile(H264Clip()), S_OK);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(m_object->SetOutputVideoFormat(c.video, 0, 0, 0, 0), S_OK);
        ASSERT_EQ(m_object->SetOutputAudioFormat(c.audio, 0, 0, 0), S_OK);
        const fs::path output = Output(std::string("out.") + c.extension);
        ExpectRefused(output, ORV_CONVERTER_ERROR_UNSUPPORTED_CODEC);
        EXPECT_FALSE(fs::exists(output));
    }
}

TEST_F(SaveRefusalTest, TheInputIsNeverTheOutputByAnyName) {
    const fs::path input = OwnInput();
    // Taken before the first Save, as the measure for every later comparison.
    const std::string before = Bytes(input);
    // The directory has to exist, or "sub/../big.mp4" would not lead back to the input on POSIX
    // systems.
    fs::create_directory(Output("sub"));
#ifndef _WIN32
    // A symbolic link takes a privilege on Windows.
    fs::create_symlink(input, Output("link.mp4"));
#endif
    // A hard link is a second, equal name of the same file. Resolving the path does not reveal
    // that; only the identity of the file does.
    fs::create_hard_link(input, Output("hard.mp4"));
    const struct {
        const char* name;
        fs::path output;
    } names[] = {
        {"the same name", input},
        {"relative", "./big.mp4"},
        {"through a directory and back", Output("sub") / ".." / "big.mp4"},
#ifndef _WIN32
        {"a symbolic link", Output("link.mp4")},
#endif
        {"a hard link", Output("hard.mp4")},
    };
    for (const TRoad road : {TRoad::kProcess, TRoad::kMp3}) {
        for (const auto& c : names) {
            SCOPED_TRACE(std::string(c.name) + (road == TRoad::kMp3 ? " (MP3)" : " (process)"));
            // The row "./big.mp4" means the input only while m_dir is the current directory.
            fs::current_path(m_dir);
            ASSERT_EQ(OpenFile(input), S_OK);
            AskFor(road);
            ExpectRefused(c.output, ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME);
            // The error code alone would not show an input that was truncated before the refusal.
            EXPECT_EQ(Bytes(input), before);
        }
    }
}

TEST_F(SaveRefusalTest, AnOutputDirectoryThatCannotTakeTheFileIsRefused) {
    // An ordinary file in the place of a directory: the parent path exists, yet nothing can be
    // created below it.
    std::ofstream(Output("plain-file")) << "x";
    std::vector<fs::path> outputs = {Output("missing") / "out.mp4",
                                     Output("plain-file") / "out.mp4"};
#ifndef _WIN32
    // Windows lets anyone write into a directory marked read-only.
    if (::geteuid() != 0) {
        fs::create_directory(Output("locked"));
        // Reading and entering stay allowed and only writing is taken away, so the directory is
        // found but cannot take a new file.
        fs::permissions(Output("locked"), fs::perms::owner_read | fs::perms::owner_exec);
        outputs.push_back(Output("locked") / "out.mp4");
    } else {
        std::cout << "[ SKIPPED  ] a directory without write permission: root may write there\n";
    }
#endif
    for (const TRoad road : {TRoad::kProcess, TRoad::kMp3}) {
        for (const fs::path& output : outputs) {
            SCOPED_TRACE(output.string());
            ASSERT_EQ(OpenFile(H264Clip()), S_OK);
            AskFor(road);
            ExpectRefused(output, ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME);
            EXPECT_FALSE(fs::exists(output));
        }
    }
    // Gives the write permission back so that the directory can be cleaned up. It does not exist
    // where the case was left out.
    if (fs::exists(Output("locked"))) fs::permissions(Output("locked"), fs::perms::owner_all);
}

TEST_F(SaveRefusalTest, ANameWithoutDirectoryGoesToTheCurrentDirectory) {
    fs::current_path(m_dir);
    ASSERT_EQ(OpenFile(H264Clip()), S_OK);
    AskFor(TRoad::kProcess);
    // The parent path of a bare name is empty; it has to be taken as the current directory, not as
    // a missing one.
    ASSERT_EQ(Save("here.mp4"), S_OK);
    const TPollResult result = PollToEnd();
    EXPECT_TRUE(result.codes.empty());
    EXPECT_EQ(StreamsOf(Probe(Output("here.mp4")), "video").size(), 1u);
}

TEST_F(SaveRefusalTest, AnInputGoneSinceOpenIsRefused) {
    const fs::path input = OwnInput();
    ASSERT_EQ(OpenFile(input), S_OK);
    // Open has already succeeded, so Save must look for the input again. The output is acceptable
    // here, and the code has to blame the input.
    fs::remove(input);
    AskFor(TRoad::kProcess);
    ExpectRefused(Output("out.mp4"), ORV_CONVERTER_ERROR_UNDEFINED_INPUT_FILE);
    EXPECT_FALSE(fs::exists(Output("out.mp4")));
}

}  // namespace
}  // namespace conversion_test
