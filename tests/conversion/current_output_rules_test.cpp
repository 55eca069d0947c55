// The current dialect's choices where a format's own settings would give a wrong file: the H.264
// level, the sample rates of SWF, FLV and DVD, the H.263 sizes, the floor under an inherited bit
// rate, what a device format makes of a size left at 0, and frame rates of the 1000/1001 family.
#include "conversion/current_output_rules.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "conversion/geometry.h"
#include "conversion/h264_level.h"
#include "conversion/number_text.h"

namespace conversion {
namespace {

// The result is never below the floor and rises only when the picture size, the macroblocks a
// second or the bit rate exceeds what the floor's level admits. 320x240 is 20 by 15, or 300
// macroblocks, 7500 a second at 25 frames, so the floors 31 and 20 both come back unchanged.
TEST(H264LevelTest, TheSmallestLevelThatAdmitsTheStream) {
    struct {
        TH264Stream stream;
        int floor;
        // Levels are ten times the written number, so 31 stands for 3.1. Several rows sit exactly
        // on a limit: 1280x720 is 3600 macroblocks, and at 30 frames its 108000 a second are the
        // most that 3.1 admits, so a limit must be compared inclusively.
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

// The raised level is stored in the command only when the preset's own is too low; otherwise
// x264Level stays 0. At 1080p a frame has 8160 macroblocks, too many for 3.1 or 3.2 at any frame
// rate, so four different presets all end at 40.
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
        // The size and the bit rate are taken from the command, but the frame rate has to be
        // handed in beside it.
        ApplyCurrentVideoRules(command, {.frameRate = c.frameRate});
        EXPECT_EQ(command.video.x264Level, c.expectedLevel) << static_cast<int>(c.preset);
    }
    // The level is written in the tool's form.
    const std::vector<std::wstring> args = CurrentX264Arguments(EX264Preset::kBaseline20, 40);
    // The value follows its switch as a separate argument, so the check finds the switch and reads
    // the next element. The assertion has to stop the test when the switch is absent, because the
    // iterator could not be read then.
    const auto level = std::find(args.begin(), args.end(), L"-level");
    ASSERT_NE(level, args.end());
    EXPECT_EQ(*(level + 1), L"4.0");
    // A level of 0 must leave the preset's arguments exactly as the call without a level gives
    // them.
    EXPECT_EQ(CurrentX264Arguments(EX264Preset::kBaseline20, 0),
              CurrentX264Arguments(EX264Preset::kBaseline20));
}

// Only an inherited rate is raised, and only if it is above 0: 99999 becomes the floor, 100000
// passes unchanged, and 0 stays 0 because it means that no rate was asked for. The same 82 is kept
// when the host chose it.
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
        // The rate is held in more than one place of the command. The rule has to change them
        // together, or the encoder's setting and the reported output rate would disagree.
        command.outputVideoBitrate = c.bitrate;
        // A container's rate limit starts equal to the video rate here and must follow it up to
        // the floor.
        if (c.rateLimit) command.container.rateLimit = c.bitrate;
        ApplyCurrentVideoRules(command, {.bitrateInherited = c.inherited});
        EXPECT_EQ(command.video.bitrate, c.expected) << c.bitrate;
        EXPECT_EQ(command.outputVideoBitrate, c.expected) << c.bitrate;
        if (c.rateLimit) {
            EXPECT_EQ(command.container.rateLimit, c.expected) << c.bitrate;
        }
    }
}

// With MP3, an SWF or FLV output gets a rate from the 44100 family: 48000 comes down to 44100,
// 32000 goes to 22050, and 8000 goes up to 11025, the lowest rate in the table. An unknown input
// rate, 0, gives 44100. A result of 0 means that the container sets no rate, as for FLV with AAC.
// DVD sets 48000 for MP2 and AC3 but nothing for audio that stays as the input has it.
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
        {ORV_VIDEO_FORMAT_DVD, ORV_AUDIO_FORMAT_MP2, 44100, 48000},
        {ORV_VIDEO_FORMAT_DVD, ORV_AUDIO_FORMAT_AC3, 0, 48000},
        {ORV_VIDEO_FORMAT_DVD, ORV_AUDIO_FORMAT_SAME_AS_INPUT, 44100, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContainerSampleRate(c.video, c.audio, c.inputRate), c.expected)
            << c.video << " " << c.audio << " " << c.inputRate;
}

// The size picked is the largest of the five that fits in both directions: 640x480 is narrower
// than 704x576, so it falls to 352x288. Below the smallest there is nothing that fits, and 64x64
// gets 128x96, the one case where the picked size is larger than the one asked for.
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
        const std::optional<TSize> nearest =
            NearestEncodableSize(ORV_VIDEO_FORMAT_H263, c.width, c.height);
        // The size is read through the optional below, so a missing one has to end the test here.
        ASSERT_TRUE(nearest) << c.width << "x" << c.height;
        EXPECT_EQ(nearest->width, c.nearest.width) << c.width << "x" << c.height;
        EXPECT_EQ(nearest->height, c.nearest.height) << c.width << "x" << c.height;
        // A size of 0x0 passes as encodable although it is none of the five, because it means that
        // no size has been chosen yet. That is why this check adds it to the row's own flag.
        EXPECT_EQ(OutputSizeEncodable(ORV_VIDEO_FORMAT_H263, c.width, c.height),
                  c.valid || (c.width == 0 && c.height == 0));
        // A format that takes any size has no list to pick from.
        EXPECT_FALSE(NearestEncodableSize(ORV_VIDEO_FORMAT_MPEG4, c.width, c.height));
        EXPECT_TRUE(OutputSizeEncodable(ORV_VIDEO_FORMAT_MPEG4, c.width, c.height));
    }
}

// For DVD the input's rate picks the norm: 25, 50 and an unknown rate give 720x576 at 25 frames,
// while 24000/1001, 30000/1001 and 60 give 720x480 at 30000/1001. Only the DVD rows have a fixed
// rate; for the other devices the rate is an upper limit.
TEST(DeviceProfileTest, TheDeviceFormatsAndTheDvdNorm) {
    struct {
        TORVVideoFormatType format;
        double inputRate;
        int width, height;
        double frameRate;
        bool fixedRate;
    } const cases[] = {
        {ORV_VIDEO_FORMAT_DVD, 25.0, 720, 576, 25.0, true},
        {ORV_VIDEO_FORMAT_DVD, 50.0, 720, 576, 25.0, true},
        {ORV_VIDEO_FORMAT_DVD, 0.0, 720, 576, 25.0, true},
        {ORV_VIDEO_FORMAT_DVD, 30000.0 / 1001, 720, 480, 30000.0 / 1001, true},
        {ORV_VIDEO_FORMAT_DVD, 24000.0 / 1001, 720, 480, 30000.0 / 1001, true},
        {ORV_VIDEO_FORMAT_DVD, 60.0, 720, 480, 30000.0 / 1001, true},
        {ORV_VIDEO_FORMAT_H264_PSP_HARD, 25.0, 480, 272, 30000.0 / 1001, false},
        {ORV_VIDEO_FORMAT_H264_PSP_LITE, 25.0, 320, 240, 30000.0 / 1001, false},
        {ORV_VIDEO_FORMAT_MPEG4_2, 25.0, 320, 240, 30000.0 / 1001, false},
        {ORV_VIDEO_FORMAT_NINTENDO_DS, 25.0, 256, 192, 24.0, false},
        {ORV_VIDEO_FORMAT_AVI_FOR_WII, 25.0, 640, 480, 30.0, false},
    };
    for (const auto& c : cases) {
        const std::optional<TDeviceProfile> device = DeviceProfile(c.format, c.inputRate);
        ASSERT_TRUE(device) << c.format;
        EXPECT_EQ(device->width, c.width) << c.format << " " << c.inputRate;
        EXPECT_EQ(device->height, c.height) << c.format << " " << c.inputRate;
        // The comparison allows only a few units in the last place, so a profile that held 29.97
        // in place of 30000/1001 would fail.
        EXPECT_DOUBLE_EQ(device->frameRate, c.frameRate) << c.format << " " << c.inputRate;
        EXPECT_EQ(device->fixedRate, c.fixedRate) << c.format;
        // Whatever the device, a profile's own numbers must be admitted by its own limits.
        EXPECT_LE(device->inheritedBitrate, device->maxBitrate) << c.format;
    }
    // Formats that are not tied to a device have no profile, and callers must be ready for an
    // empty result.
    for (const TORVVideoFormatType format :
         {ORV_VIDEO_FORMAT_H264_MAIN, ORV_VIDEO_FORMAT_MPEG2VIDEO, ORV_VIDEO_FORMAT_MKV,
          ORV_VIDEO_FORMAT_SAME_AS_INPUT})
        EXPECT_FALSE(DeviceProfile(format, 25.0)) << format;
}

// The picture is scaled to fit the screen by its displayed shape and never enlarged: 16:9 on a
// 256x192 screen gives 256 by 256 * 9 / 16 = 144. Without a ratio, 1920x800 gives 256 * 800 / 1920
// = 106.67, which becomes 106.
TEST(DeviceProfileTest, APictureFitsTheScreenOfAFormatWithoutAnAnnouncedAspect) {
    // The table below keeps pointers to these profiles, so they are copied into locals that
    // outlive it.
    const TDeviceProfile ds = *DeviceProfile(ORV_VIDEO_FORMAT_NINTENDO_DS, 25.0);
    const TDeviceProfile wii = *DeviceProfile(ORV_VIDEO_FORMAT_AVI_FOR_WII, 25.0);
    const TDeviceProfile dvd = *DeviceProfile(ORV_VIDEO_FORMAT_DVD, 25.0);
    struct {
        const TDeviceProfile* device;
        int inWidth, inHeight, darX, darY;
        int width, height;
    } const cases[] = {
        {&ds, 1920, 1080, 16, 9, 256, 144},
        {&ds, 640, 480, 4, 3, 256, 192},
        {&ds, 1080, 1920, 9, 16, 108, 192},  // an upright phone clip
        {&ds, 720, 576, 16, 9, 256, 144},    // anamorphic: the displayed shape counts
        {&ds, 1920, 800, 0, 0, 256, 106},    // no ratio known: the coded shape
        {&wii, 1920, 1080, 16, 9, 640, 360},
        {&wii, 160, 120, 4, 3, 160, 120},  // never enlarged
        {&wii, 0, 0, 0, 0, 640, 480},      // nothing known: the screen
        // A DVD takes its frame whole; the aspect rule announces the shape.
        {&dvd, 1920, 1080, 16, 9, 720, 576},
        {&dvd, 320, 240, 4, 3, 720, 576},
    };
    for (const auto& c : cases) {
        const TSizeRequest size = DeviceSize(*c.device, c.inWidth, c.inHeight, c.darX, c.darY);
        EXPECT_EQ(size.width, c.width) << c.inWidth << "x" << c.inHeight;
        EXPECT_EQ(size.height, c.height) << c.inWidth << "x" << c.inHeight;
    }
}

// The second argument is the rate asked for, 0 for none, and the third is the input's. A result of
// 0 keeps the input's rate, which is allowed only while the device can play it: 15 is below the
// limit of 24 and stays, 60 is cut to 24.
TEST(DeviceProfileTest, TheFrameRateAndBitRateStayWithinTheDevice) {
    const TDeviceProfile ds = *DeviceProfile(ORV_VIDEO_FORMAT_NINTENDO_DS, 25.0);
    const TDeviceProfile dvd = *DeviceProfile(ORV_VIDEO_FORMAT_DVD, 25.0);
    EXPECT_EQ(DeviceFrameRate(ds, 0.0, 15.0), 0.0);  // the input's, which the device plays
    EXPECT_EQ(DeviceFrameRate(ds, 0.0, 60.0), 24.0);
    EXPECT_EQ(DeviceFrameRate(ds, 50.0, 25.0), 24.0);
    EXPECT_EQ(DeviceFrameRate(ds, 12.0, 25.0), 12.0);
    // A fixed rate overrides both the request and the input, even downwards or upwards: 50 and 12
    // both become 25.
    EXPECT_EQ(DeviceFrameRate(dvd, 0.0, 50.0), 25.0);
    EXPECT_EQ(DeviceFrameRate(dvd, 12.0, 25.0), 25.0);

    // There are two ceilings. An inherited rate is held to the profile's inheritedBitrate and a
    // host's own choice to the higher maxBitrate, so the same 12000000 for a DVD becomes 6000000
    // in the first case and 9800000 in the second.
    struct {
        const TDeviceProfile* device;
        int bitrate;
        bool inherited;
        int expected;
    } const cases[] = {
        {&dvd, 12000000, true, 6000000},   // a 1080p input's rate
        {&dvd, 3000000, true, 3000000},    // within the device: kept
        {&dvd, 0, true, 6000000},          // unknown: the device's
        {&dvd, 12000000, false, 9800000},  // the host's, within the device's
        {&dvd, 8000000, false, 8000000},
        {&ds, 2000000, true, 512000},
        {&ds, 82, true, kInheritedBitrateFloor},  // the floor still holds
    };
    for (const auto& c : cases) {
        TConversionCommand command;
        command.video.action = EVideoAction::kEncode;
        command.video.bitrate = c.bitrate;
        command.outputVideoBitrate = c.bitrate;
        ApplyCurrentVideoRules(command, {.bitrateInherited = c.inherited, .device = c.device});
        EXPECT_EQ(command.video.bitrate, c.expected) << c.bitrate;
        EXPECT_EQ(command.outputVideoBitrate, c.expected) << c.bitrate;
        // The peak comes from the profile whatever happened to the bit rate, so it is expected
        // even in rows whose rate is kept.
        EXPECT_EQ(command.video.peakBitrate, c.device->peakBitrate);
    }
}

// Rounded decimals are recognised as members of the family: 29.97 differs from 30000/1001 by about
// 0.00003 and is written as the fraction. 29.9 is 0.07 away and stays a decimal with six places,
// so the tolerance must lie between the two. The fraction matters because no finite decimal
// expresses these rates exactly.
TEST(FrameRateTextTest, TheThousandOneFamilyIsWrittenAsAFraction) {
    struct {
        double rate;
        const wchar_t* text;
    } const cases[] = {
        {30000.0 / 1001, L"30000/1001"},
        {29.97, L"30000/1001"},
        {24000.0 / 1001, L"24000/1001"},
        {23.976, L"24000/1001"},
        {59.94, L"60000/1001"},
        {25.0, L"25.000000"},
        {30.0, L"30.000000"},
        {29.9, L"29.900000"},
        {12.5, L"12.500000"},
    };
    for (const auto& c : cases) EXPECT_EQ(FrameRateText(c.rate), c.text) << c.rate;
}

}  // namespace
}  // namespace conversion
