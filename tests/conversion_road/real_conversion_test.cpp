// Whole conversions through Save with the installed converter tool, checked with ffprobe.
#include <cmath>
#include <string>

#include "conversion_fixture.h"

namespace conversion_test {
namespace {

// A table of format rows drives one parameterised test. A row gives the video and audio formats to
// request, the output's extension, and the container, codecs, frame size, rate and channels that
// the probe must then report. The test converts the same H.264 clip for each row: it opens the
// clip, sets both formats, saves, polls to the end, and only then probes the finished file. A
// separate last test asks for a format that cannot be encoded and expects the failure to arrive
// through polling, not from Save.
struct TFormatCase {
    const char* name;
    TORVVideoFormatType video;
    TORVAudioFormatType audio;
    const char* extension;
    const char* container;   // a name in ffprobe's format_name list
    const char* videoCodec;  // "" when the output has no video
    const char* audioCodec;  // "" when the output has no audio
    int width, height;       // requested, and expected after the geometry (4:3 input)
    int audioRate;           // requested; 0 keeps the input's
    int audioChannels;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TFormatCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const TFormatCase& c, std::ostream* out) { *out << c.name; }

// A requested rate of 0 means "keep the input's"; the rate check then expects 44100, so a row that
// uses this depends on the clip's audio having that rate.
constexpr int kKeep = 0;

// The rows are filled by position, so the order of the fields matters. The name becomes the end of
// the test's name and must be unique, with only letters, digits and underscores. Codec columns
// hold ffprobe's names, which need not resemble the format's: the FLV row expects h264 and the SWF
// row flv1. An audio-only row has an unknown video format, "" as the video codec and a size of 0
// by 0.
const TFormatCase kFormats[] = {
    {"mpeg4_aac", ORV_VIDEO_FORMAT_MPEG4, ORV_AUDIO_FORMAT_AAC, "mp4", "mp4", "mpeg4", "aac", 320,
     240, kKeep, 2},
    {"msmpeg4v2_mp3", ORV_VIDEO_FORMAT_MSMPEG4V2, ORV_AUDIO_FORMAT_MP3, "avi", "avi", "msmpeg4v2",
     "mp3", 320, 240, 44100, 2},
    {"mpeg2_mp2", ORV_VIDEO_FORMAT_MPEG2VIDEO, ORV_AUDIO_FORMAT_MP2, "vob", "mpeg", "mpeg2video",
     "mp2", 352, 288, 48000, 2},
    {"h263_aac", ORV_VIDEO_FORMAT_H263, ORV_AUDIO_FORMAT_AAC, "3gp", "3gp", "h263", "aac", 352, 288,
     22050, 1},
    {"psp_aac", ORV_VIDEO_FORMAT_MPEG4_2, ORV_AUDIO_FORMAT_AAC, "mp4", "mp4", "mpeg4", "aac", 320,
     240, 48000, 2},
    {"swf_mp3", ORV_VIDEO_FORMAT_SWF, ORV_AUDIO_FORMAT_MP3, "swf", "swf", "flv1", "mp3", 320, 240,
     22050, 2},
    {"flv_mp3", ORV_VIDEO_FORMAT_FLV, ORV_AUDIO_FORMAT_MP3, "flv", "flv", "h264", "mp3", 320, 240,
     44100, 2},
    {"dvd_mp2", ORV_VIDEO_FORMAT_DVD, ORV_AUDIO_FORMAT_MP2, "vob", "mpeg", "mpeg2video", "mp2", 720,
     576, 48000, 2},
    {"jamaica_mp2", ORV_VIDEO_FORMAT_JAMAICA, ORV_AUDIO_FORMAT_MP2, "vob", "mpeg", "mpeg2video",
     "mp2", 720, 480, 48000, 2},
    {"h264_main_aac", ORV_VIDEO_FORMAT_H264_MAIN, ORV_AUDIO_FORMAT_AAC, "mp4", "mp4", "h264", "aac",
     320, 240, 44100, 2},
    {"h264_baseline_aac", ORV_VIDEO_FORMAT_H264_BASELINE, ORV_AUDIO_FORMAT_AAC, "mp4", "mp4",
     "h264", "aac", 320, 240, 44100, 2},
    {"h264_high_aac", ORV_VIDEO_FORMAT_H264_HIGH, ORV_AUDIO_FORMAT_AAC, "mp4", "mp4", "h264", "aac",
     320, 240, 44100, 2},
    {"h264_psp_hard_aac", ORV_VIDEO_FORMAT_H264_PSP_HARD, ORV_AUDIO_FORMAT_AAC, "mp4", "mp4",
     "h264", "aac", 320, 240, 48000, 2},
    {"h264_psp_lite_aac", ORV_VIDEO_FORMAT_H264_PSP_LITE, ORV_AUDIO_FORMAT_AAC, "mp4", "mp4",
     "h264", "aac", 320, 240, 48000, 2},
    {"wii_pcm", ORV_VIDEO_FORMAT_AVI_FOR_WII, ORV_AUDIO_FORMAT_PCM_S16LE, "avi", "avi", "mjpeg",
     "pcm_s16le", 320, 240, 22050, 1},
    {"nintendo_ds_mp2", ORV_VIDEO_FORMAT_NINTENDO_DS, ORV_AUDIO_FORMAT_MP2, "avi", "avi", "mpeg4",
     "mp2", 256, 192, 32000, 2},
    {"mov_aac", ORV_VIDEO_FORMAT_MOV, ORV_AUDIO_FORMAT_AAC, "mov", "mov", "mpeg4", "aac", 320, 240,
     44100, 2},
    {"webm_vorbis", ORV_VIDEO_FORMAT_WEBM, ORV_AUDIO_FORMAT_VORBIS, "webm", "webm", "vp8", "vorbis",
     160, 120, 44100, 2},
    {"wmv_wma", ORV_VIDEO_FORMAT_WMV, ORV_AUDIO_FORMAT_WMAV2, "wmv", "asf", "wmv2", "wmav2", 320,
     240, 44100, 2},
    {"mkv_aac", ORV_VIDEO_FORMAT_MKV, ORV_AUDIO_FORMAT_AAC, "mkv", "matroska", "h264", "aac", 320,
     240, 44100, 2},
    // AC-3 names no encoder: the container's default audio codec serves.
    {"m2ts_ac3", ORV_VIDEO_FORMAT_M2TS, ORV_AUDIO_FORMAT_AC3, "ts", "mpegts", "mpeg2video", "ac3",
     320, 240, 48000, 2},
    // A 16:9 frame for a 4:3 picture: pillarbox bars, the frame keeps its size.
    {"mpeg4_pillarbox", ORV_VIDEO_FORMAT_MSMPEG4V2, ORV_AUDIO_FORMAT_MP3, "avi", "avi", "msmpeg4v2",
     "mp3", 640, 360, 44100, 2},
    // Audio only.
    {"aac", ORV_VIDEO_FORMAT_UNKNOWN, ORV_AUDIO_FORMAT_AAC, "m4a", "mp4", "", "aac", 0, 0, 44100,
     2},
    {"mp3", ORV_VIDEO_FORMAT_UNKNOWN, ORV_AUDIO_FORMAT_MP3, "mp3", "mp3", "", "mp3", 0, 0, 44100,
     2},
    {"mp2", ORV_VIDEO_FORMAT_UNKNOWN, ORV_AUDIO_FORMAT_MP2, "mp2", "mp3", "", "mp2", 0, 0, 44100,
     2},
    {"ogg", ORV_VIDEO_FORMAT_UNKNOWN, ORV_AUDIO_FORMAT_OGG, "ogg", "ogg", "", "vorbis", 0, 0, 44100,
     2},
    {"wav", ORV_VIDEO_FORMAT_UNKNOWN, ORV_AUDIO_FORMAT_WAV, "wav", "wav", "", "pcm_s16le", 0, 0,
     22050, 1},
    {"wma", ORV_VIDEO_FORMAT_UNKNOWN, ORV_AUDIO_FORMAT_WMAV2, "wma", "asf", "", "wmav2", 0, 0,
     44100, 2},
    {"mp4_audio", ORV_VIDEO_FORMAT_UNKNOWN, ORV_AUDIO_FORMAT_MP4, "mp4", "mp4", "", "aac", 0, 0,
     44100, 2},
    {"flac", ORV_VIDEO_FORMAT_UNKNOWN, ORV_AUDIO_FORMAT_FLAC, "flac", "flac", "", "flac", 0, 0,
     44100, 2},
    {"ac3", ORV_VIDEO_FORMAT_UNKNOWN, ORV_AUDIO_FORMAT_AC3, "ac3", "ac3", "", "ac3", 0, 0, 48000,
     2},
    {"m4a", ORV_VIDEO_FORMAT_UNKNOWN, ORV_AUDIO_FORMAT_M4A, "m4a", "m4a", "", "aac", 0, 0, 44100,
     2},
    {"pcm_u8", ORV_VIDEO_FORMAT_UNKNOWN, ORV_AUDIO_FORMAT_PCM_U8, "wav", "wav", "", "pcm_u8", 0, 0,
     8000, 1},
    {"pcm_s32le", ORV_VIDEO_FORMAT_UNKNOWN, ORV_AUDIO_FORMAT_PCM_S32LE, "wav", "wav", "",
     "pcm_s32le", 0, 0, 44100, 2},
};

// ffprobe may name several containers in one comma-separated string, so plain equality would fail
// for MP4 and its relatives. Whole entries are compared, not substrings. With "mov,mp4" and "mp4",
// the first pass compares "mov" (0 to 3), the second starts at 4 and matches "mp4".
bool InList(const nlohmann::json& names, const std::string& name) {
    const std::string list = names.get<std::string>();
    std::size_t start = 0;
    while (start <= list.size()) {
        // After the last comma find returns npos. Clamping it to the list's size matters for the
        // step below: npos + 1 would wrap to 0 and the loop would start over for ever, while size
        // + 1 ends it.
        const std::size_t end = std::min(list.find(',', start), list.size());
        if (list.substr(start, end - start) == name) return true;
        start = end + 1;
    }
    return false;
}

class RealConversionTest : public ConversionTest,
                           public ::testing::WithParamInterface<TFormatCase> {};

TEST_P(RealConversionTest, WritesWhatWasAskedFor) {
    const TFormatCase& c = GetParam();
    ASSERT_EQ(OpenFile(H264Clip()), S_OK);
    // Audio-only rows make this call too, with an unknown format and a size of 0 by 0. It must
    // still succeed, although the rate of 25 and the bit rate have no picture to apply to.
    ASSERT_EQ(m_object->SetOutputVideoFormat(c.video, c.width, c.height, 25, 400000), S_OK);
    ASSERT_EQ(m_object->SetOutputAudioFormat(c.audio, 128000, c.audioRate, c.audioChannels), S_OK);
    const fs::path output = Output(std::string("out.") + c.extension);
    ASSERT_EQ(Save(output), S_OK);
    const TPollResult result = PollToEnd();
    // These checks do not stop the test, so when a conversion reports an error the probe below
    // still runs and shows what was written.
    EXPECT_TRUE(result.codes.empty());
    EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_SUCCESS);
    EXPECT_TRUE(TempDirectoryEmpty());

    const nlohmann::json probe = Probe(output);
    // This has to stop the test: the probe result is const, and reading a missing key of a const
    // JSON object is undefined.
    ASSERT_TRUE(probe.contains("format")) << "no readable output";
    EXPECT_TRUE(InList(probe["format"]["format_name"], c.container))
        << probe["format"]["format_name"];
    // SWF records no duration.
    if (probe["format"].contains("duration")) {
        // ffprobe gives the duration as a string, hence stod. Anything from 1.8 to 2.2 seconds
        // passes, which leaves room for codecs that work in whole frames.
        EXPECT_NEAR(std::stod(probe["format"]["duration"].get<std::string>()), 2.0, 0.2);
    }
    const auto videos = StreamsOf(probe, "video");
    // Tests the first character: "" marks a row without video, where even one video stream in the
    // output is a failure.
    if (*c.videoCodec) {
        ASSERT_EQ(videos.size(), 1u);
        EXPECT_EQ(videos[0]["codec_name"], c.videoCodec);
        // The size must be exactly the requested one, bars included. In the pillarbox row a 4:3
        // picture 360 high is 480 wide, so 80 pixels on each side fill the 640.
        EXPECT_EQ(videos[0]["width"], c.width);
        EXPECT_EQ(videos[0]["height"], c.height);
    } else {
        EXPECT_TRUE(videos.empty());
    }
    const auto audios = StreamsOf(probe, "audio");
    ASSERT_EQ(audios.size(), 1u);
    EXPECT_EQ(audios[0]["codec_name"], c.audioCodec);
    // The sample rate comes as a string, unlike the width, height and channel count, which are
    // compared as numbers.
    EXPECT_EQ(std::stoi(audios[0]["sample_rate"].get<std::string>()),
              c.audioRate ? c.audioRate : 44100);
    EXPECT_EQ(audios[0]["channels"], c.audioChannels);
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, RealConversionTest, ::testing::ValuesIn(kFormats),
                         [](const auto& test) { return std::string(test.param.name); });

// Uses the plain fixture, since there is no table row to run. Save still returns S_OK here,
// because the failure only shows once the conversion is under way.
TEST_F(ConversionTest, AFormatTheToolCannotWriteEndsWithAnErrorCode) {
    // Debian's ffmpeg has no AMR-NB encoder.
    ASSERT_EQ(OpenFile(H264Clip()), S_OK);
    ASSERT_EQ(m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_UNKNOWN, 0, 0, 0, 0), S_OK);
    ASSERT_EQ(m_object->SetOutputAudioFormat(ORV_AUDIO_FORMAT_AMR_NB, 12200, 8000, 1), S_OK);
    ASSERT_EQ(Save(Output("out.amr")), S_OK);
    const TPollResult result = PollToEnd();
    // Exactly one error may be reported over the whole polling, and the check must stop the test
    // because the first code is read next. Which code it is stays open; it only has to differ from
    // success.
    ASSERT_EQ(result.codes.size(), 1u);
    EXPECT_NE(result.codes[0], ORV_CONVERTER_ERROR_SUCCESS);
    // The code handed out by polling and the one kept as the last error must agree.
    EXPECT_EQ(LastError(), result.codes[0]);
}

}  // namespace
}  // namespace conversion_test
