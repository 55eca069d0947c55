// The current dialect's choices where a format's own settings would give a wrong file: the H.264
// level, the sample rates of SWF and FLV, the H.263 sizes and the floor under an inherited bit
// rate.
#include "conversion/current_output_rules.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "conversion/geometry.h"
#include "conversion/h264_level.h"

namespace conversion {
namespace {

TEST(H264LevelTest, TheSmallestLevelThatAdmitsTheStream) {
    struct {
        TH264Stream stream;
        int floor;
        int expected;
    } const cases[] = {
        // Small pictures keep the format's level.
        {{320, 240, 25, 400000, false}, 31, 31},
        {{320, 240, 25, 400000, false}, 20, 20},
        {{176, 144, 15, 0, false}, 13, 13},
        // 1080p: 8160 macroblocks a frame, 244800 a second at 30 frames.
        {{1920, 1080, 30, 0, false}, 20, 40},
        {{1920, 1080, 25, 0, false}, 31, 40},
        {{1920, 1080, 0, 0, true}, 30, 40},  // an unknown rate counts as 30
        {{1920, 1080, 60, 0, true}, 31, 42},
        // 720p at 30 frames needs 3.1; at 60, 3.2.
        {{1280, 720, 30, 0, false}, 20, 31},
        {{1280, 720, 60, 0, false}, 20, 32},
        // 640x480 at 30 frames: 1200 macroblocks, 36000 a second: 3.0.
        {{640, 480, 30, 0, false}, 20, 30},
        {{640, 480, 29.97, 0, false}, 13, 30},
        // The bit rate: 14 Mbit/s fits Main 3.1, 15 does not; High allows 1.25 times.
        {{320, 240, 25, 14000000, false}, 31, 31},
        {{320, 240, 25, 15000000, false}, 31, 32},
        {{320, 240, 25, 17500000, true}, 31, 31},
        {{320, 240, 25, 25000000, false}, 31, 41},
        // 4K at 30: 32400 macroblocks a frame: 5.1.
        {{3840, 2160, 30, 0, true}, 31, 51},
        // Beyond every level: the largest.
        {{16384, 16384, 120, 0, true}, 31, 62},
    };
    for (const auto& c : cases)
        EXPECT_EQ(H264LevelFor(c.stream, c.floor), c.expected)
            << c.stream.width << "x" << c.stream.height << "@" << c.stream.frameRate << " "
            << c.stream.bitrate << (c.stream.highProfile ? " high" : "");
}

TEST(H264LevelTest, TheCurrentCommandDeclaresTheRaisedLevel) {
    struct {
        EX264Preset preset;
        int width, height;
        double frameRate;
        int bitrate;
        int expectedLevel;  // 0: the preset's own
    } const cases[] = {
        {EX264Preset::kMain31, 1920, 1080, 25, 4000000, 40},
        {EX264Preset::kBaseline20, 1920, 1080, 25, 4000000, 40},
        {EX264Preset::kHigh31, 1920, 1080, 25, 4000000, 40},
        {EX264Preset::kHigh30, 1920, 1080, 25, 4000000, 40},
        {EX264Preset::kLevel30, 1280, 720, 25, 1000000, 31},
        {EX264Preset::kMain31, 320, 240, 25, 400000, 0},
        // The PSP decodes its own level only.
        {EX264Preset::kLevel21, 1920, 1080, 25, 4000000, 0},
        {EX264Preset::kLevel13, 1920, 1080, 25, 4000000, 0},
    };
    for (const auto& c : cases) {
        TConversionCommand command;
        command.video.action = EVideoAction::kEncode;
        command.video.codec.x264 = c.preset;
        command.video.width = c.width;
        command.video.height = c.height;
        command.video.bitrate = c.bitrate;
        ApplyCurrentVideoRules(command, {.frameRate = c.frameRate});
        EXPECT_EQ(command.video.x264Level, c.expectedLevel) << static_cast<int>(c.preset);
    }
    // The level is written in the tool's form.
    const std::vector<std::wstring> args = CurrentX264Arguments(EX264Preset::kBaseline20, 40);
    const auto level = std::find(args.begin(), args.end(), L"-level");
    ASSERT_NE(level, args.end());
    EXPECT_EQ(*(level + 1), L"4.0");
    EXPECT_EQ(CurrentX264Arguments(EX264Preset::kBaseline20, 0),
              CurrentX264Arguments(EX264Preset::kBaseline20));
}

TEST(InheritedBitrateTest, AnInheritedRateBelowTheFloorIsRaised) {
    struct {
        int bitrate;
        bool inherited;
        bool rateLimit;
        int expected;
    } const cases[] = {
        {82, true, false, kInheritedBitrateFloor},
        {82, true, true, kInheritedBitrateFloor},
        {99999, true, false, kInheritedBitrateFloor},
        {100000, true, false, 100000},
        {400000, true, false, 400000},
        {82, false, false, 82},  // the host's own choice stands
        {0, true, false, 0},     // none asked for: the encoder's default
    };
    for (const auto& c : cases) {
        TConversionCommand command;
        command.video.action = EVideoAction::kEncode;
        command.video.bitrate = c.bitrate;
        command.outputVideoBitrate = c.bitrate;
        if (c.rateLimit) command.container.rateLimit = c.bitrate;
        ApplyCurrentVideoRules(command, {.bitrateInherited = c.inherited});
        EXPECT_EQ(command.video.bitrate, c.expected) << c.bitrate;
        EXPECT_EQ(command.outputVideoBitrate, c.expected) << c.bitrate;
        if (c.rateLimit) {
            EXPECT_EQ(command.container.rateLimit, c.expected) << c.bitrate;
        }
    }
}

TEST(ContainerSampleRateTest, SwfAndFlvWithMp3TakeTheirRates) {
    struct {
        TORVVideoFormatType video;
        TORVAudioFormatType audio;
        int inputRate;
        int expected;
    } const cases[] = {
        {ORV_VIDEO_FORMAT_SWF, ORV_AUDIO_FORMAT_MP3, 48000, 44100},
        {ORV_VIDEO_FORMAT_SWF, ORV_AUDIO_FORMAT_MP3, 44100, 44100},
        {ORV_VIDEO_FORMAT_SWF, ORV_AUDIO_FORMAT_MP3, 32000, 22050},
        {ORV_VIDEO_FORMAT_SWF, ORV_AUDIO_FORMAT_MP3, 16000, 11025},
        {ORV_VIDEO_FORMAT_SWF, ORV_AUDIO_FORMAT_MP3, 8000, 11025},
        {ORV_VIDEO_FORMAT_SWF, ORV_AUDIO_FORMAT_MP3, 0, 44100},
        {ORV_VIDEO_FORMAT_FLV, ORV_AUDIO_FORMAT_MP3, 48000, 44100},
        {ORV_VIDEO_FORMAT_FLV, ORV_AUDIO_FORMAT_AAC, 48000, 0},
        {ORV_VIDEO_FORMAT_SWF, ORV_AUDIO_FORMAT_UNKNOWN, 48000, 0},
        {ORV_VIDEO_FORMAT_MPEG4, ORV_AUDIO_FORMAT_MP3, 48000, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContainerSampleRate(c.video, c.audio, c.inputRate), c.expected)
            << c.video << " " << c.audio << " " << c.inputRate;
}

TEST(H263SizeTest, TheFiveSizesAndTheNearestBelow) {
    struct {
        int width, height;
        bool valid;
        TSize nearest;
    } const cases[] = {
        {1920, 1080, false, {704, 576}},  {1280, 720, false, {704, 576}},
        {1408, 1152, true, {1408, 1152}}, {2000, 1500, false, {1408, 1152}},
        {704, 576, true, {704, 576}},     {640, 480, false, {352, 288}},
        {352, 288, true, {352, 288}},     {320, 240, false, {176, 144}},
        {176, 144, true, {176, 144}},     {128, 96, true, {128, 96}},
        {64, 64, false, {128, 96}},       {0, 0, false, {128, 96}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsH263Size(c.width, c.height), c.valid) << c.width << "x" << c.height;
        const TSize nearest = NearestH263Size(c.width, c.height);
        EXPECT_EQ(nearest.width, c.nearest.width) << c.width << "x" << c.height;
        EXPECT_EQ(nearest.height, c.nearest.height) << c.width << "x" << c.height;
        EXPECT_EQ(OutputSizeEncodable(ORV_VIDEO_FORMAT_H263, c.width, c.height),
                  c.valid || (c.width == 0 && c.height == 0));
        EXPECT_TRUE(OutputSizeEncodable(ORV_VIDEO_FORMAT_MPEG4, c.width, c.height));
    }
}

}  // namespace
}  // namespace conversion
