// Whole conversions to MP3: through the WAV stage, and straight from a PCM WAV file.
#include <string>

#include "audio_mp3/mp3_road_fixture.h"
#include "process/process_probe.h"

namespace mp3_test {
namespace {

using process_test::HasChildren;

// Real conversions run here from start to end: open an input, ask for MP3, save, poll until the
// road finishes, then probe the written file. Save returns while the work is still going on, so a
// test that looks at the running road does so between Save and PollToEnd, and checks results and
// leftovers afterwards. Two helpers carry the shared checks, one for the finished file and one for
// the times reported along the way.
void ExpectMp3(const fs::path& output, int sampleRate, int channels, double duration) {
    const nlohmann::json probe = Probe(output);
    ASSERT_TRUE(probe.contains("format")) << "no readable output at " << output;
    EXPECT_EQ(probe["format"]["format_name"], "mp3");
    // The probe gives duration and sample rate as strings, hence the conversions. The tolerance is
    // there because MP3 holds whole frames plus encoder padding, so the length is never exactly
    // the input's.
    EXPECT_NEAR(std::stod(probe["format"]["duration"].get<std::string>()), duration, 0.2);
    const auto audios = StreamsOf(probe, "audio");
    ASSERT_EQ(audios.size(), 1u);
    EXPECT_EQ(audios[0]["codec_name"], "mp3");
    EXPECT_EQ(std::stoi(audios[0]["sample_rate"].get<std::string>()), sampleRate);
    EXPECT_EQ(audios[0]["channels"], channels);
    // An ID3v2 tag sits at the very start of the file and opens with these three letters; the
    // encoder is told to write it by "--add-id3v2".
    EXPECT_EQ(Head(output, 3), "ID3");
}

// Equal neighbours pass, since two polls can fall between two progress reports. The -1 that marks
// the end must not be among the times: it would fail the lower bound.
void ExpectRisingWithin(const std::vector<double>& times, double duration) {
    for (std::size_t i = 0; i < times.size(); ++i) {
        EXPECT_GE(times[i], 0.0);
        EXPECT_LE(times[i], duration);
        if (i > 0) {
            EXPECT_GE(times[i], times[i - 1]) << "at poll " << i;
        }
    }
}

TEST_F(Mp3RoadTest, VideoGoesThroughTheWavStageAndReportsOneTimeLine) {
    ASSERT_EQ(OpenFile(H264Clip()), S_OK);
    AskForMp3();
    const fs::path output = Output("out.mp3");
    ASSERT_EQ(Save(output), S_OK);
    // This must be read before polling, as the state falls back to 0 at the end. It is 2 when a
    // WAV stage feeds the encoder and 1 when the encoder works alone.
    EXPECT_EQ(State(), 2);
    ASSERT_NE(Road(), nullptr);
    EXPECT_EQ(Road()->WavStage().m_nStage, audio::TWavStageState::kCurrent);
    // The encoder reads the WAV stage's stream from the start: no WAV file is made.
    EXPECT_TRUE(Road()->HasEncoderRun());
    EXPECT_FALSE(Road()->HasWavFile());

    double duration = 0;
    ASSERT_EQ(m_object->get_Duration(&duration), S_OK);
    const TPollResult result = PollToEnd();
    ASSERT_TRUE(result.ended);
    EXPECT_TRUE(result.codes.empty());
    ASSERT_FALSE(result.times.empty());
    EXPECT_EQ(result.times.front(), 0.0);
    ExpectRisingWithin(result.times, duration);
    EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_SUCCESS);
    EXPECT_EQ(State(), 0);
    EXPECT_TRUE(TempDirectoryEmpty());
    EXPECT_FALSE(HasChildren());
    ExpectMp3(output, 44100, 2, 2.0);

    // Finished stays finished.
    for (int again = 0; again < 3; ++again) {
        double time = 0;
        // Starts as an error so that the success expected below proves the call wrote the value.
        TORVConverterErrorCode code = ORV_CONVERTER_ERROR_INTERNAL;
        EXPECT_EQ(m_object->GetTimeProcessedEx(&time, &code), S_OK);
        EXPECT_EQ(time, -1.0);
        EXPECT_EQ(code, ORV_CONVERTER_ERROR_SUCCESS);
    }
    EXPECT_TRUE(TempDirectoryEmpty());
}

TEST_F(Mp3RoadTest, PcmWavGoesStraightToTheEncoder) {
    ASSERT_EQ(OpenFile(PcmWav()), S_OK);
    AskForMp3(96000, 44100, 2);
    const fs::path output = Output("direct.mp3");
    ASSERT_EQ(Save(output), S_OK);
    EXPECT_EQ(State(), 1);
    ASSERT_NE(Road(), nullptr);
    EXPECT_EQ(Road()->WavStage().m_nStage, audio::TWavStageState::kNotCurrent);
    const TPollResult result = PollToEnd();
    ASSERT_TRUE(result.ended);
    EXPECT_TRUE(result.codes.empty());
    ExpectRisingWithin(result.times, 3.0);
    EXPECT_TRUE(TempDirectoryEmpty());
    ExpectMp3(output, 44100, 2, 3.0);
}

struct TSettingsCase {
    const char* name;
    int bitrate, sampleRate, channels;
    int expectedRate, expectedChannels;
};

void PrintTo(const TSettingsCase& c, std::ostream* out) { *out << c.name; }

// Mp3RoadTest already brings in the gtest Test base, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class Mp3SettingsTest : public Mp3RoadTest, public ::testing::WithParamInterface<TSettingsCase> {};

TEST_P(Mp3SettingsTest, TheEncoderGetsWhatWasAskedFor) {
    const TSettingsCase& c = GetParam();
    ASSERT_EQ(OpenFile(H264Clip()), S_OK);
    AskForMp3(c.bitrate, c.sampleRate, c.channels);
    const fs::path output = Output("settings.mp3");
    ASSERT_EQ(Save(output), S_OK);
    const TPollResult result = PollToEnd();
    EXPECT_TRUE(result.codes.empty());
    EXPECT_TRUE(TempDirectoryEmpty());
    ExpectMp3(output, c.expectedRate, c.expectedChannels, 2.0);
}

// The preset rows ask for no rate (0) and still expect 44100. The other rows expect exactly the
// rate and channels they ask for.
INSTANTIATE_TEST_SUITE_P(Settings, Mp3SettingsTest,
                         ::testing::Values(TSettingsCase{"MonoAt22k", 64000, 22050, 1, 22050, 1},
                                           TSettingsCase{"StereoAt48k", 192000, 48000, 2, 48000, 2},
                                           TSettingsCase{"PresetStandard", -1, 0, 2, 44100, 2},
                                           TSettingsCase{"PresetExtreme", -2, 0, 2, 44100, 2},
                                           TSettingsCase{"PresetInsane", -3, 0, 2, 44100, 2},
                                           TSettingsCase{"R3mix", -4, 0, 2, 44100, 2}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(Mp3RoadTest, SurroundInputBecomesStereo) {
    ASSERT_EQ(OpenFile(fixtures::Media("mp3_road_51.mp4",
                                       "-f lavfi -i sine=sample_rate=48000:duration=2 -ac 6 "
                                       "-c:a aac")),
              S_OK);
    // Zero asks for no channel count, so nothing in the request itself brings the six channels
    // down to two.
    AskForMp3(128000, 44100, 0);
    const fs::path output = Output("surround.mp3");
    ASSERT_EQ(Save(output), S_OK);
    const TPollResult result = PollToEnd();
    EXPECT_TRUE(result.codes.empty());
    ExpectMp3(output, 44100, 2, 2.0);
}

TEST_F(Mp3RoadTest, NonAsciiOutputArrivesThroughATemporaryFile) {
    ASSERT_EQ(OpenFile(PcmWav()), S_OK);
    AskForMp3();
    // Save refuses a missing directory (see SaveRefusalTest), so this one exists.
    fs::create_directory(Output("neu"));
    // The literal is split because a hex escape takes in every hex digit after it: unsplit, the
    // "e" would join "\x9f" and make one oversized value.
    const fs::path output = Output("neu") /
                            "stra\xc3\x9f"
                            "e \xc3\xbc.mp3";
    ASSERT_EQ(Save(output), S_OK);
    // The encoder writes a temporary file first.
    ASSERT_NE(Road(), nullptr);
    // The name has to be read before polling, because it is cleared once the result has reached
    // its place.
    EXPECT_FALSE(Road()->TempFileName().empty());
    const TPollResult result = PollToEnd();
    EXPECT_TRUE(result.codes.empty());
    EXPECT_TRUE(TempDirectoryEmpty());
    EXPECT_TRUE(Road()->TempFileName().empty());
    ExpectMp3(output, 44100, 2, 3.0);
}

TEST_F(Mp3RoadTest, AnIntervalLimitsTheWavStage) {
    ASSERT_EQ(OpenFile(LongAudio()), S_OK);
    // Start and length, not start and end: 1.5 seconds from second 100 of a 120-second input. The
    // output must therefore last 1.5 seconds.
    ASSERT_EQ(m_object->SetTimeInterval(100.0, 1.5), S_OK);
    AskForMp3();
    const fs::path output = Output("part.mp3");
    ASSERT_EQ(Save(output), S_OK);
    const TPollResult result = PollToEnd();
    EXPECT_TRUE(result.codes.empty());
    ExpectMp3(output, 44100, 2, 1.5);
}

}  // namespace
}  // namespace mp3_test
