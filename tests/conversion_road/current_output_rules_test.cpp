// Formats whose own settings gave a wrong file or none with today's tool, converted through Save
// and judged with ffprobe: the H.264 level of a large picture, the sample rate of SWF, the H.263
// sizes and a video of very low bit rate.
#include <string>

#include "conversion_fixture.h"

namespace conversion_test {
namespace {

fs::path FullHdClip() {
    return Clip("road_1080p.mp4", "-c:v libx264 -preset ultrafast -c:a aac", "1920x1080", 1);
}

fs::path HdClip() {
    return Clip("road_720p.mp4", "-c:v libx264 -preset ultrafast -c:a aac", "1280x720", 1);
}

// A 64x64 still picture for 20 s: its video runs at a few hundred bit/s.
fs::path SlideShow() {
    return fixtures::Media("road_slide_show.mp4",
                           "-f lavfi -i color=c=blue:size=64x64:rate=1:duration=20 -f lavfi -i "
                           "sine=frequency=440:sample_rate=44100:duration=20 -c:v libx264 -crf 51 "
                           "-c:a aac");
}

class CurrentRulesTest : public ConversionTest {
  protected:
    // Converts the opened input; the output's probe, empty when the conversion failed.
    nlohmann::json Convert(const std::string& name) {
        const fs::path output = Output(name);
        EXPECT_EQ(Save(output), S_OK);
        const TPollResult result = PollToEnd();
        EXPECT_TRUE(result.codes.empty());
        EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_SUCCESS);
        return Probe(output);
    }
};

struct TLevelCase {
    const char* name;
    TORVVideoFormatType format;
    const char* extension;
    const char* profile;
};

void PrintTo(const TLevelCase& c, std::ostream* out) { *out << c.name; }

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

const TLevelCase kLevelCases[] = {
    {"main", ORV_VIDEO_FORMAT_H264_MAIN, "mp4", "Main"},
    {"baseline", ORV_VIDEO_FORMAT_H264_BASELINE, "mp4", "Constrained Baseline"},
    {"high", ORV_VIDEO_FORMAT_H264_HIGH, "mp4", "High"},
    {"matroska_high", ORV_VIDEO_FORMAT_MKV, "mkv", "High"},
};

INSTANTIATE_TEST_SUITE_P(H264Formats, H264LevelTest, ::testing::ValuesIn(kLevelCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(CurrentRulesTest, SwfTakesARateItsContainerHoldsWhenNoneWasAsked) {
    // 48 kHz, which the SWF muxer refuses.
    ASSERT_EQ(OpenFile(fixtures::Media("road_48k.mp4",
                                       "-f lavfi -i testsrc=size=320x240:rate=25:duration=1 "
                                       "-f lavfi -i sine=frequency=440:sample_rate=48000:"
                                       "duration=1 -c:v libx264 -preset ultrafast -c:a aac")),
              S_OK);
    ASSERT_EQ(m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_SWF, 320, 240, 25, 400000), S_OK);
    ASSERT_EQ(m_object->SetOutputAudioFormat(ORV_AUDIO_FORMAT_MP3, 128000, 0, 2), S_OK);
    const nlohmann::json probe = Convert("out.swf");
    const auto audios = StreamsOf(probe, "audio");
    ASSERT_EQ(audios.size(), 1u);
    EXPECT_EQ(audios[0]["codec_name"], "mp3");
    EXPECT_EQ(audios[0]["sample_rate"], "44100");
}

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
    struct {
        int width, height;
    } const sizes[] = {{640, 480}, {1280, 720}, {0x40000000 | 320, 240}};
    for (const auto& size : sizes) {
        ASSERT_EQ(OpenFile(H264Clip()), S_OK);
        ASSERT_EQ(
            m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_H263, size.width, size.height, 0, 0),
            S_OK);
        ASSERT_EQ(m_object->SetOutputAudioFormat(ORV_AUDIO_FORMAT_AAC, 64000, 22050, 1), S_OK);
        const fs::path output = Output("refused.3gp");
        EXPECT_EQ(Save(output), E_FAIL) << size.width << "x" << size.height;
        EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_INVALID_PRESET);
        EXPECT_FALSE(fs::exists(output));
        EXPECT_TRUE(TempDirectoryEmpty());
    }
}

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
