// A conversion that fails says so, leaves nothing at its output's name and keeps an earlier file
// of that name intact; one that succeeds has put a file there that holds media. Every road.
#include <sys/mount.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <string>

#include "conversion_fixture.h"
#include "process/process_probe.h"

namespace conversion_test {
namespace {

using process_test::HasChildren;

constexpr char kEarlierBytes[] = "an earlier file of the output's name";

enum class ERoad { kProcess, kMp3, kApe };
// Where the output and the temporary files go.
enum EPlace { kPlain, kFullDisk, kNoTempDirectory, kReadOnlyTempDirectory };

const char* Extension(ERoad road) {
    return road == ERoad::kProcess ? ".mp4" : road == ERoad::kMp3 ? ".mp3" : ".ape";
}

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

class OutputSafetyTest : public ConversionTest {
  protected:
    void TearDown() override {
        for (const fs::path& mount : m_mounts) ::umount2(mount.c_str(), MNT_DETACH);
        ConversionTest::TearDown();
    }
    void AskFor(ERoad road) {
        if (road == ERoad::kProcess) {
            ASSERT_EQ(m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_MPEG4, 320, 240, 25, 4000000),
                      S_OK);
            ASSERT_EQ(m_object->SetOutputAudioFormat(ORV_AUDIO_FORMAT_AAC, 96000, 44100, 2), S_OK);
            return;
        }
        ASSERT_EQ(m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_UNKNOWN, 0, 0, 0, 0), S_OK);
        ASSERT_EQ(m_object->SetOutputAudioFormat(
                      road == ERoad::kMp3 ? ORV_AUDIO_FORMAT_MP3 : ORV_AUDIO_FORMAT_APE,
                      road == ERoad::kMp3 ? 320000 : 2, 44100, 2),
                  S_OK);
    }
    // A tmpfs of `size` at `directory` (read-only when asked); false where mounting is not
    // allowed.
    bool Mount(const fs::path& directory, const char* size, bool readOnly = false) {
        fs::create_directories(directory);
        const std::string options = std::string("size=") + size;
        if (::mount("tmpfs", directory.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0,
                    options.c_str()) != 0)
            return false;
        m_mounts.push_back(directory);
        return true;
    }
    // The output's directory holds nothing of the conversion but what it should.
    void ExpectNoStagedFile(const fs::path& output) {
        for (const auto& entry : fs::directory_iterator(output.parent_path()))
            EXPECT_NE(entry.path().filename().string().rfind("." + output.stem().string() + ".", 0),
                      0u)
                << entry.path() << " is left";
    }

    std::vector<fs::path> m_mounts;
};

// Each case ends with its failure code; the earlier file of the output's name is untouched, no
// temporary file and no child process is left. (The MP3 road streams its WAV stage and needs no
// temporary directory: Mp3RoadTest.NoTemporaryDirectoryIsNeeded.)
TEST_F(OutputSafetyTest, AFailedConversionKeepsAnEarlierFileAndLeavesNothing) {
    const fs::path tenSeconds =
        Clip("safety_10s.mp4", "-c:v libx264 -preset ultrafast -c:a aac", "640x480", 10);
    const struct {
        const char* name;
        ERoad road;
        double start;  // the interval's start; 0: the whole input
        EPlace place;
        TORVConverterErrorCode code;  // SUCCESS: any failure code
    } cases[] = {
        {"a full disk, process road", ERoad::kProcess, 0, kFullDisk, ORV_CONVERTER_ERROR_SUCCESS},
        {"a full disk, MP3 road", ERoad::kMp3, 0, kFullDisk, ORV_CONVERTER_ERROR_SUCCESS},
        {"a full disk, APE road", ERoad::kApe, 0, kFullDisk, ORV_CONVERTER_ERROR_SUCCESS},
        {"no temporary directory, APE road", ERoad::kApe, 0, kNoTempDirectory,
         ORV_CONVERTER_ERROR_INTERNAL},
        {"a read-only temporary directory, APE road", ERoad::kApe, 0, kReadOnlyTempDirectory,
         ORV_CONVERTER_ERROR_INTERNAL},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path directory = m_dir / ("case" + std::to_string(++n));
        fs::create_directories(directory);
        const std::string savedTmp = std::getenv("TMPDIR");
        if (c.place == kFullDisk && !Mount(directory, "64k")) {
            std::cout << "[  SKIPPED ] " << c.name << ": no tmpfs can be mounted here\n";
            continue;
        }
        if (c.place == kNoTempDirectory) ::setenv("TMPDIR", (m_dir / "missing").c_str(), 1);
        if (c.place == kReadOnlyTempDirectory) {
            if (!Mount(m_dir / "read-only", "1m", true)) {
                std::cout << "[  SKIPPED ] " << c.name << ": no tmpfs can be mounted here\n";
                continue;
            }
            ::setenv("TMPDIR", (m_dir / "read-only").c_str(), 1);
        }
        const fs::path output = directory / (std::string("out") + Extension(c.road));
        std::ofstream(output) << kEarlierBytes;

        ASSERT_EQ(OpenFile(tenSeconds), S_OK);
        AskFor(c.road);
        ASSERT_EQ(m_object->SetTimeInterval(c.start, c.start > 0 ? 1.0 : -1.0), S_OK);
        const HRESULT saved = Save(output);
        const TPollResult result = PollToEnd();
        ::setenv("TMPDIR", savedTmp.c_str(), 1);

        if (saved == S_OK) {
            ASSERT_EQ(result.codes.size(), 1u);
            if (c.code != ORV_CONVERTER_ERROR_SUCCESS) {
                EXPECT_EQ(result.codes[0], c.code);
            }
            EXPECT_NE(result.codes[0], ORV_CONVERTER_ERROR_SUCCESS);
        }
        EXPECT_NE(LastError(), ORV_CONVERTER_ERROR_SUCCESS);
        if (c.code != ORV_CONVERTER_ERROR_SUCCESS) {
            EXPECT_EQ(LastError(), c.code);
        }
        EXPECT_EQ(ReadAll(output), kEarlierBytes);
        ExpectNoStagedFile(output);
        EXPECT_TRUE(TempDirectoryEmpty());
        EXPECT_FALSE(HasChildren());
        EXPECT_EQ(m_object->Close(), S_OK);
    }
}

// A good conversion replaces the earlier file in one step, with a file that holds media.
TEST_F(OutputSafetyTest, AGoodConversionReplacesAnEarlierFile) {
    for (const ERoad road : {ERoad::kProcess, ERoad::kMp3, ERoad::kApe}) {
        SCOPED_TRACE(Extension(road));
        const fs::path output = Output(std::string("good") + Extension(road));
        std::ofstream(output) << kEarlierBytes;
        ASSERT_EQ(OpenFile(H264Clip()), S_OK);
        AskFor(road);
        ASSERT_EQ(Save(output), S_OK);
        const TPollResult result = PollToEnd();
        EXPECT_TRUE(result.codes.empty());
        const nlohmann::json probe = Probe(output);
        ASSERT_FALSE(probe.empty());
        EXPECT_EQ(StreamsOf(probe, "audio").size(), 1u);
        EXPECT_EQ(StreamsOf(probe, "video").size(), road == ERoad::kProcess ? 1u : 0u);
        ExpectNoStagedFile(output);
        EXPECT_TRUE(TempDirectoryEmpty());
    }
}

// Close asks the tool to finish: what it had converted is in place, and it plays.
TEST_F(OutputSafetyTest, CloseLeavesThePartConvertedSoFarPlayable) {
    const fs::path input =
        Clip("safety_30s.mp4", "-c:v libx264 -preset ultrafast -c:a aac", "320x240", 30);
    const struct {
        const char* name;
        TORVVideoFormatType format;
    } cases[] = {{"cut.mp4", ORV_VIDEO_FORMAT_H264_MAIN}, {"cut.webm", ORV_VIDEO_FORMAT_WEBM}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(OpenFile(input), S_OK);
        ASSERT_EQ(m_object->SetOutputVideoFormat(c.format, 320, 240, 25, 400000), S_OK);
        ASSERT_EQ(m_object->SetOutputAudioFormat(ORV_AUDIO_FORMAT_UNKNOWN, 0, 0, 0), S_OK);
        // The realtime filter keeps the tool busy long enough to be stopped in the middle.
        com::CBstr name(u"FFMPEG_ADDITIONAL_CMD_LINE"), value(u"-filter:v realtime");
        ASSERT_EQ(m_object->SetExtendedVideoOptions(name.Get(), value.Get(), nullptr), S_OK);
        const fs::path output = Output(c.name);
        ASSERT_EQ(Save(output), S_OK);
        const TPollResult result =
            PollUntil([](const TPollResult& r) { return r.times.back() >= 2; });
        ASSERT_FALSE(result.ended) << "finished before it could be stopped";
        const auto before = std::chrono::steady_clock::now();
        EXPECT_EQ(m_object->Close(), S_OK);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - before);
        std::cout << "[   INFO   ] " << c.name << ": Close took " << took.count() << " ms\n";
        EXPECT_FALSE(HasChildren());
        // Within its grace the tool finished by itself: its part must be in place and play.
        // A machine too busy for that gets the tool killed, which must leave nothing.
        if (took < std::chrono::milliseconds(1900)) {
            const nlohmann::json probe = Probe(output);
            ASSERT_FALSE(probe.empty()) << "no playable part is left";
            ASSERT_EQ(StreamsOf(probe, "video").size(), 1u);
            EXPECT_GE(std::stod(probe["format"]["duration"].get<std::string>()), 1.0);
        } else {
            ExpectNothingOrPlayable(output);
        }
        ExpectNoStagedFile(output);
        EXPECT_TRUE(TempDirectoryEmpty());
    }
}

}  // namespace
}  // namespace conversion_test
