// Formats whose own settings gave a wrong file or none with today's tool, converted through Save
// and judged with ffprobe: the H.264 level of a large picture, the sample rate of SWF, the H.263
// sizes, a video of very low bit rate, and the device formats from a Full HD input.
#include <string>

#include "conversion_fixture.h"

namespace conversion_test {
namespace {

// Clip fixes the rate at 25 frames per second, which the PAL row and the "25/1" rows of
// kDeviceCases rely on.
fs::path FullHdClip() {
    return Clip("road_1080p.mp4", "-c:v libx264 -preset ultrafast -c:a aac", "1920x1080", 1);
}

// Wider and higher than 704x576, so an H.263 output of it has to be scaled down.
fs::path HdClip() {
    return Clip("road_720p.mp4", "-c:v libx264 -preset ultrafast -c:a aac", "1280x720", 1);
}

// A 64x64 still picture for 20 s: its video runs at a few hundred bit/s.
fs::path SlideShow() {
    // One frame a second of a flat colour at -crf 51, the coarsest setting of 8-bit x264, is what
    // brings the rate so low.
    return fixtures::Media("road_slide_show.mp4",
                           "-f lavfi -i color=c=blue:size=64x64:rate=1:duration=20 -f lavfi -i "
                           "sine=frequency=440:sample_rate=44100:duration=20 -c:v libx264 -crf 51 "
                           "-c:a aac");
}

// 1080p at 30000/1001 frames per second: a DVD of it is NTSC.
fs::path FullHdNtscClip() {
    // Built through Media directly because Clip has its 25 frames per second written in.
    return fixtures::Media("road_1080p_ntsc.mp4",
                           "-f lavfi -i testsrc=size=1920x1080:rate=30000/1001:duration=1 -f lavfi "
                           "-i sine=frequency=440:sample_rate=44100:duration=1 -c:v libx264 "
                           "-preset ultrafast -c:a aac");
}

// Shared steps of the tests here: a test opens an input, sets both output formats, then calls
// Convert and judges the probe it returns.
class CurrentRulesTest : public ConversionTest {
  protected:
    // Converts the opened input; the output's probe, empty when the conversion failed.
    nlohmann::json Convert(const std::string& name) {
        // The checks are EXPECT, as ASSERT cannot be used in a function that returns a value.
        // After a failure the probe is still made; a null one has no streams, so the caller's
        // ASSERT on the stream count ends the test.
        const fs::path output = Output(name);
        EXPECT_EQ(Save(output), S_OK);
        const TPollResult result = PollToEnd();
        EXPECT_TRUE(result.codes.empty());
        // Read only after polling has reached the end, so that it is the result of the whole
        // conversion.
        EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_SUCCESS);
        return Probe(output);
    }
};

struct TLevelCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    TORVVideoFormatType format;
    const char* extension;
    const char* profile;
};

// GoogleTest finds this by argument lookup and prints the name; without it a failure would show
// the struct as raw bytes.
void PrintTo(const TLevelCase& c, std::ostream* out) { *out << c.name; }

// WithParamInterface adds only GetParam. TestWithParam would bring in a second ::testing::Test
// base beside the one ConversionTest already has.
class H264LevelTest : public CurrentRulesTest, public ::testing::WithParamInterface<TLevelCase> {};

TEST_P(H264LevelTest, AFullHdOutputDeclaresALevelThatAdmitsIt) {
    const TLevelCase& c = GetParam();
    ASSERT_EQ(OpenFile(FullHdClip()), S_OK);
    ASSERT_EQ(m_object->SetOutputVideoFormat(c.format, 0, 0, 0, 0), S_OK);
    ASSERT_EQ(m_object->SetOutputAudioFormat(ORV_AUDIO_FORMAT_AAC, 128000, 0, 2), S_OK);
    const nlohmann::json probe = Convert(std::string("out.") + c.extension);
    const auto videos = StreamsOf(probe, "video");
    ASSERT_EQ(videos.size(), 1u);
    EXPECT_EQ(videos[0]["codec_name"], "h264");
    EXPECT_EQ(videos[0]["width"], 1920);
    EXPECT_EQ(videos[0]["height"], 1080);
    EXPECT_EQ(videos[0]["profile"], c.profile);
    // 8160 macroblocks a frame: level 4.0 at the least.
    EXPECT_GE(videos[0]["level"].get<int>(), 40);
}

// "Constrained Baseline" is ffprobe's name for a baseline stream that has constraint_set1_flag
// set.
const TLevelCase kLevelCases[] = {
    {"main", ORV_VIDEO_FORMAT_H264_MAIN, "mp4", "Main"},
    {"baseline", ORV_VIDEO_FORMAT_H264_BASELINE, "mp4", "Constrained Baseline"},
    {"high", ORV_VIDEO_FORMAT_H264_HIGH, "mp4", "High"},
    {"matroska_high", ORV_VIDEO_FORMAT_MKV, "mkv", "High"},
};

INSTANTIATE_TEST_SUITE_P(H264Formats, H264LevelTest, ::testing::ValuesIn(kLevelCases),
                         [](const auto& test) { return std::string(test.param.name); });

// The text fields hold values spelled as ffprobe prints them, since they are compared as strings.
struct TDeviceCase {
    const char* name;
    TORVVideoFormatType format;
    TORVAudioFormatType audio;
    // Chooses the 30000/1001 input instead of the 25 frames per second one.
    bool ntscInput;
    const char* extension;
    const char* codec;
    int width, height;
    const char* frameRate;   // r_frame_rate
    const char* level;       // empty: not checked
    const char* sampleRate;  // empty: not checked
};

void PrintTo(const TDeviceCase& c, std::ostream* out) { *out << c.name; }

class DeviceFormatTest : public CurrentRulesTest,
                         public ::testing::WithParamInterface<TDeviceCase> {};

TEST_P(DeviceFormatTest, ASizeLeftAtZeroGivesWhatTheDevicePlays) {
    const TDeviceCase& c = GetParam();
    ASSERT_EQ(OpenFile(c.ntscInput ? FullHdNtscClip() : FullHdClip()), S_OK);
    ASSERT_EQ(m_object->SetOutputVideoFormat(c.format, 0, 0, 0, 0), S_OK);
    ASSERT_EQ(m_object->SetOutputAudioFormat(c.audio, 128000, 0, 2), S_OK);
    const nlohmann::json probe = Convert(std::string("device.") + c.extension);
    const auto videos = StreamsOf(probe, "video");
    ASSERT_EQ(videos.size(), 1u);
    EXPECT_EQ(videos[0]["codec_name"], c.codec);
    EXPECT_EQ(videos[0]["width"], c.width);
    EXPECT_EQ(videos[0]["height"], c.height);
    EXPECT_EQ(videos[0]["r_frame_rate"], c.frameRate);
    // An empty string skips the check. ffprobe gives the level as a number but the sample rate as
    // a string, so only the level is converted first.
    if (*c.level) {
        EXPECT_EQ(std::to_string(videos[0]["level"].get<int>()), c.level);
    }
    const auto audios = StreamsOf(probe, "audio");
    ASSERT_EQ(audios.size(), 1u);
    if (*c.sampleRate) {
        EXPECT_EQ(audios[0]["sample_rate"], c.sampleRate);
    }
}

// Both inputs are 1920x1080, and the DVD height follows their frame rate: 576 lines at 25, 480 at
// 30000/1001. Two rows keep 16:9 exactly: 256 * 9 / 16 = 144 and 640 * 9 / 16 = 360. For 480 the
// same sum gives 270, and the row expects 272, a multiple of 16. Levels "21" and "13" mean 2.1 and
// 1.3. Only the nintendo_ds row expects another frame rate than its input's.
const TDeviceCase kDeviceCases[] = {
    {"dvd_pal", ORV_VIDEO_FORMAT_DVD, ORV_AUDIO_FORMAT_MP2, false, "vob", "mpeg2video", 720, 576,
     "25/1", "", "48000"},
    {"dvd_ntsc", ORV_VIDEO_FORMAT_DVD, ORV_AUDIO_FORMAT_AC3, true, "vob", "mpeg2video", 720, 480,
     "30000/1001", "", "48000"},
    {"psp_hard", ORV_VIDEO_FORMAT_H264_PSP_HARD, ORV_AUDIO_FORMAT_AAC, false, "mp4", "h264", 480,
     272, "25/1", "21", ""},
    {"psp_lite", ORV_VIDEO_FORMAT_H264_PSP_LITE, ORV_AUDIO_FORMAT_AAC, true, "mp4", "h264", 320,
     240, "30000/1001", "13", ""},
    {"psp_mpeg4", ORV_VIDEO_FORMAT_MPEG4_2, ORV_AUDIO_FORMAT_AAC, false, "mp4", "mpeg4", 320, 240,
     "25/1", "", ""},
    {"nintendo_ds", ORV_VIDEO_FORMAT_NINTENDO_DS, ORV_AUDIO_FORMAT_MP3, false, "avi", "mpeg4", 256,
     144, "24/1", "", ""},
    {"wii", ORV_VIDEO_FORMAT_AVI_FOR_WII, ORV_AUDIO_FORMAT_PCM_S16LE, false, "avi", "mjpeg", 640,
     360, "25/1", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Devices, DeviceFormatTest, ::testing::ValuesIn(kDeviceCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(CurrentRulesTest, ADvdOfAnHdInputStaysWithinTheDvdRates) {
    // A 12 Mbit/s input, whose rate a DVD cannot carry.
    ASSERT_EQ(OpenFile(fixtures::Media("road_1080p_12m.mp4",
                                       "-f lavfi -i testsrc2=size=1920x1080:rate=25:duration=2 "
                                       "-f lavfi -i sine=frequency=440:sample_rate=44100:"
                                       "duration=2 -c:v libx264 -preset ultrafast -b:v 12M "
                                       "-c:a aac")),
              S_OK);
    // The bit rate is left at zero, so keeping below the limit is up to the converter and not to a
    // number given here.
    ASSERT_EQ(m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_DVD, 0, 0, 0, 0), S_OK);
    ASSERT_EQ(m_object->SetOutputAudioFormat(ORV_AUDIO_FORMAT_AC3, 192000, 0, 2), S_OK);
    const nlohmann::json probe = Convert("hd.vob");
    // The whole program stream within the DVD's 10.08 Mbit/s.
    EXPECT_LE(std::stod(probe["format"]["bit_rate"].get<std::string>()), 10080000.0);
    // A DVD frame of 720x576 is 5:4 in pixels, so 16:9 has to come from the pixel shape: 5/4 *
    // 64/45 = 16/9.
    const auto videos = StreamsOf(probe, "video");
    ASSERT_EQ(videos.size(), 1u);
    EXPECT_EQ(videos[0]["display_aspect_ratio"], "16:9");
}

TEST_F(CurrentRulesTest, SwfTakesARateItsContainerHoldsWhenNoneWasAsked) {
    // 48 kHz, which the SWF muxer refuses.
    ASSERT_EQ(OpenFile(fixtures::Media("road_48k.mp4",
                                       "-f lavfi -i testsrc=size=320x240:rate=25:duration=1 "
                                       "-f lavfi -i sine=frequency=440:sample_rate=48000:"
                                       "duration=1 -c:v libx264 -preset ultrafast -c:a aac")),
              S_OK);
    ASSERT_EQ(m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_SWF, 320, 240, 25, 400000), S_OK);
    // The zero is the sample rate. The muxer takes 44100, 22050 and 11025, so the input's 48000
    // cannot simply be passed on.
    ASSERT_EQ(m_object->SetOutputAudioFormat(ORV_AUDIO_FORMAT_MP3, 128000, 0, 2), S_OK);
    const nlohmann::json probe = Convert("out.swf");
    const auto audios = StreamsOf(probe, "audio");
    ASSERT_EQ(audios.size(), 1u);
    EXPECT_EQ(audios[0]["codec_name"], "mp3");
    EXPECT_EQ(audios[0]["sample_rate"], "44100");
}

// H.263 has five fixed sizes: 128x96, 176x144, 352x288, 704x576 and 1408x1152. The last exceeds
// 1280x720 both ways, which leaves 704x576 as the largest that fits.
TEST_F(CurrentRulesTest, H263TakesTheNearestOfItsSizesBelowAnHdInput) {
    ASSERT_EQ(OpenFile(HdClip()), S_OK);
    ASSERT_EQ(m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_H263, 0, 0, 0, 0), S_OK);
    ASSERT_EQ(m_object->SetOutputAudioFormat(ORV_AUDIO_FORMAT_AAC, 64000, 22050, 1), S_OK);
    const nlohmann::json probe = Convert("out.3gp");
    const auto videos = StreamsOf(probe, "video");
    ASSERT_EQ(videos.size(), 1u);
    EXPECT_EQ(videos[0]["codec_name"], "h263");
    EXPECT_EQ(videos[0]["width"], 704);
    EXPECT_EQ(videos[0]["height"], 576);
}

TEST_F(CurrentRulesTest, SaveRefusesASizeH263CannotEncode) {
    // The last width is 1073742144. Its product with 240, cut to 32 bits, is 76800, the same as
    // for 320x240, so a check on a wrapped area would take it for a small picture.
    struct {
        int width, height;
    } const sizes[] = {{640, 480}, {1280, 720}, {0x40000000 | 320, 240}};
    for (const auto& size : sizes) {
        // Opened and set up anew each round, so every size is tried on a fresh input.
        ASSERT_EQ(OpenFile(H264Clip()), S_OK);
        ASSERT_EQ(
            m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_H263, size.width, size.height, 0, 0),
            S_OK);
        ASSERT_EQ(m_object->SetOutputAudioFormat(ORV_AUDIO_FORMAT_AAC, 64000, 22050, 1), S_OK);
        const fs::path output = Output("refused.3gp");
        // The setter accepts the size and the refusal comes from Save, before any conversion runs.
        // That is why nothing is polled, and neither an output nor a temporary file may exist
        // afterwards.
        EXPECT_EQ(Save(output), E_FAIL) << size.width << "x" << size.height;
        EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_INVALID_PRESET);
        EXPECT_FALSE(fs::exists(output));
        EXPECT_TRUE(TempDirectoryEmpty());
    }
}

// With a bit rate of zero the converter has to choose one for an input of a few hundred bit/s.
// Convert checks that no error code appears; the rest checks for a single H.264 stream that keeps
// the 64 pixel width, in MP4 and in Matroska.
TEST_F(CurrentRulesTest, AVideoOfVeryLowBitRateIsEncodedAboveAFloor) {
    const TORVVideoFormatType formats[] = {ORV_VIDEO_FORMAT_H264_MAIN, ORV_VIDEO_FORMAT_MKV};
    for (const TORVVideoFormatType format : formats) {
        ASSERT_EQ(OpenFile(SlideShow()), S_OK);
        ASSERT_EQ(m_object->SetOutputVideoFormat(format, 0, 0, 0, 0), S_OK);
        ASSERT_EQ(m_object->SetOutputAudioFormat(ORV_AUDIO_FORMAT_AAC, 64000, 0, 2), S_OK);
        const nlohmann::json probe =
            Convert(format == ORV_VIDEO_FORMAT_MKV ? "slides.mkv" : "slides.mp4");
        const auto videos = StreamsOf(probe, "video");
        ASSERT_EQ(videos.size(), 1u) << format;
        EXPECT_EQ(videos[0]["codec_name"], "h264");
        EXPECT_EQ(videos[0]["width"], 64);
    }
}

}  // namespace
}  // namespace conversion_test
