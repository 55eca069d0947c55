// The WAV stage streaming into the MP3 encoder: both run at once, no WAV file is ever made, the
// encoder's output is the one it makes from a WAV file, and a child that dies mid-way is an error
// that leaves nothing.
#include <fstream>
#include <string>
#include <vector>

#include "audio_mp3/mp3_road_fixture.h"
#include "process/process_probe.h"

namespace mp3_test {
namespace {

using process_test::ChildNamed;
using process_test::Eventually;
using process_test::HasChildren;
using process_test::KillAtOnce;

// The decoded samples of a file as the converter tool gives them, as text for a comparison.
std::string DecodedSamplesDigest(const fs::path& file) {
    return fixtures::Run(fixtures::Tool("ffmpeg") + " -nostdin -v error -i " +
                         fixtures::Quoted(file) + " -map 0:a -f md5 -");
}

TEST_F(Mp3RoadTest, TheStageStreamsIntoTheEncoderWithoutAWavFile) {
    ASSERT_EQ(OpenFile(LongAudio()), S_OK);
    ASSERT_EQ(m_object->SetTimeInterval(20.0, 40.0), S_OK);
    AskForMp3(96000, 22050, 1);
    const fs::path output = Output("streamed.mp3");
    ASSERT_EQ(Save(output), S_OK);
    ASSERT_NE(Road(), nullptr);
    // Both children run from the start.
    EXPECT_EQ(Road()->WavStage().m_nStage, audio::TWavStageState::kCurrent);
    EXPECT_TRUE(Road()->HasEncoderRun());
    // Seen side by side; a child just started bears our own program's name until its exec, which
    // under a sanitizer on two cores may come a while after Save returns.
    EXPECT_TRUE(Eventually([] { return ChildNamed("ffmpeg") != 0 && ChildNamed("lame") != 0; },
                           std::chrono::seconds(10)));
    bool wavFileSeen = false;
    const TPollResult result = PollUntil([&](const TPollResult&) {
        wavFileSeen = wavFileSeen || !TempDirectoryEmpty() || (Road() && Road()->HasWavFile());
        return false;
    });
    ASSERT_TRUE(result.ended);
    EXPECT_TRUE(result.codes.empty());
    EXPECT_FALSE(wavFileSeen);
    for (std::size_t i = 1; i < result.times.size(); ++i)
        EXPECT_GE(result.times[i], result.times[i - 1]) << "at poll " << i;
    EXPECT_LE(result.times.back(), 40.0);
    EXPECT_FALSE(HasChildren());

    const nlohmann::json probe = Probe(output);
    ASSERT_TRUE(probe.contains("format"));
    const auto audios = StreamsOf(probe, "audio");
    ASSERT_EQ(audios.size(), 1u);
    EXPECT_EQ(audios[0]["codec_name"], "mp3");
    EXPECT_EQ(audios[0]["sample_rate"], "22050");
    EXPECT_EQ(audios[0]["channels"], 1);
    // Within two frames of 1,152 samples; the encoder's own tag tells the exact length.
    EXPECT_NEAR(std::stod(probe["format"]["duration"].get<std::string>()), 40.0,
                2 * 1152.0 / 22050);
    EXPECT_NEAR(std::stod(probe["format"]["bit_rate"].get<std::string>()), 96000, 2000);
}

TEST_F(Mp3RoadTest, TheStreamGivesTheSoundAndTagsAWavFileGives) {
    ASSERT_EQ(OpenFile(H264Clip()), S_OK);
    ASSERT_EQ(m_object->put_Title(com::CBstr(u"Stream title").Get()), S_OK);
    ASSERT_EQ(m_object->put_Artist(com::CBstr(u"Stream artist").Get()), S_OK);
    AskForMp3(128000, 44100, 2);
    const fs::path output = Output("tagged.mp3");
    ASSERT_EQ(Save(output), S_OK);
    const TPollResult result = PollToEnd();
    ASSERT_TRUE(result.ended);
    EXPECT_TRUE(result.codes.empty());

    // The same two tools one after the other, through a WAV file.
    const fs::path wav = Output("reference.wav");
    const fs::path reference = Output("reference.mp3");
    fixtures::Run(fixtures::Tool("ffmpeg") + " -nostdin -v error -y -i " +
                  fixtures::Quoted(H264Clip()) + " -ss 0.00 -vn -ar 44100 -ac 2 -f wav " +
                  fixtures::Quoted(wav));
    fixtures::Run(fixtures::Tool("lame") + " --quiet --nohist -b 128 --resample 44 -m s " +
                  fixtures::Quoted(wav) + " " + fixtures::Quoted(reference));
    ASSERT_TRUE(fs::exists(reference));
    EXPECT_EQ(DecodedSamplesDigest(output), DecodedSamplesDigest(reference));

    const nlohmann::json tags = Probe(output)["format"]["tags"];
    EXPECT_EQ(tags.value("title", ""), "Stream title");
    EXPECT_EQ(tags.value("artist", ""), "Stream artist");
    // A length tag, when there is one, is the sound's and not the stream header's placeholder.
    if (tags.contains("TLEN")) {
        EXPECT_NEAR(std::stod(tags["TLEN"].get<std::string>()), 2000.0, 100.0);
    }
}

// With no WAV file to make, a missing or read-only temporary directory stops nothing (a name
// that is not plain ASCII is then written by the encoder itself).
TEST_F(Mp3RoadTest, NoTemporaryDirectoryIsNeeded) {
    const fs::path readOnly = m_dir / "read-only";
    fs::create_directory(readOnly);
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    const struct {
        fs::path temporary;
        const char* output;
    } cases[] = {{m_dir / "missing", "no-tmp.mp3"}, {readOnly, "read-only tmp \xc3\xa9.mp3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        ::setenv(fixtures::TempDirectoryVariable(), c.temporary.c_str(), 1);
        ASSERT_EQ(OpenFile(H264Clip()), S_OK);
        AskForMp3();
        const fs::path output = Output(c.output);
        ASSERT_EQ(Save(output), S_OK);
        const TPollResult result = PollToEnd();
        ::setenv(fixtures::TempDirectoryVariable(), (m_dir / "tmp").c_str(), 1);
        EXPECT_TRUE(result.codes.empty());
        EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_SUCCESS);
        const nlohmann::json probe = Probe(output);
        ASSERT_TRUE(probe.contains("format")) << "no readable output at " << output;
        EXPECT_NEAR(std::stod(probe["format"]["duration"].get<std::string>()), 2.0, 0.1);
        EXPECT_FALSE(HasChildren());
    }
    fs::permissions(readOnly, fs::perms::owner_all);
}

// A child that dies mid-way ends the road with an error and leaves nothing: the encoder would
// otherwise finish a shortened MP3 from the stream's early end.
TEST_F(Mp3RoadTest, AChildThatDiesMidWayIsAnErrorAndLeavesNothing) {
    for (const char* victim : {"ffmpeg", "lame"}) {
        SCOPED_TRACE(victim);
        ASSERT_EQ(OpenFile(LongAudio()), S_OK);
        AskForMp3();
        // A name that is not plain ASCII: the encoder's temporary result must go, too.
        const fs::path output = Output(std::string("killed-") + victim + " \xc3\xa9.mp3");
        ASSERT_EQ(Save(output), S_OK);
        bool killed = false;
        const TPollResult result = PollUntil([&](const TPollResult& soFar) {
            if (!killed && soFar.times.back() > 10.0) {
                const int pid = ChildNamed(victim);
                killed = pid != 0 && KillAtOnce(pid);
            }
            return false;
        });
        ASSERT_TRUE(killed) << "the road ended before the child could be killed";
        ASSERT_TRUE(result.ended);
        ASSERT_EQ(result.codes.size(), 1u);
        EXPECT_NE(result.codes[0], ORV_CONVERTER_ERROR_SUCCESS);
        EXPECT_NE(LastError(), ORV_CONVERTER_ERROR_SUCCESS);
        for (const auto& entry : fs::directory_iterator(m_dir))
            EXPECT_EQ(entry.path().filename().string().find("killed-"), std::string::npos)
                << "left: " << entry.path();
        EXPECT_TRUE(TempDirectoryEmpty());
        EXPECT_TRUE(Eventually([] { return !HasChildren(); }));
        EXPECT_EQ(m_object->Close(), S_OK);
    }
}

}  // namespace
}  // namespace mp3_test
