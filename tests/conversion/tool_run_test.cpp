// The current dialect against the installed tool: each format's command converts a short
// generated clip, and ffprobe checks what came out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>

#include "conversion/argument_text.h"
#include "conversion/command_inputs.h"
#include "conversion/command_line.h"
#include "conversion/frame_capture_command.h"
#include "conversion/pre_pass_command.h"
#include "conversion/tool_runner.h"
#include "media_fixtures.h"
#include "platform/path_text.h"
#include "platform/text.h"

namespace conversion {
namespace {

// Text for failure messages. Brackets around each argument show where it starts and ends, so a
// name with spaces can't be mistaken for two arguments.
std::string Joined(const std::vector<std::wstring>& args) {
    std::string text = "ffmpeg";
    for (const std::wstring& arg : args) text += " [" + platform::WideToUtf8Lossy(arg) + "]";
    return text;
}

namespace fs = std::filesystem;
using conversion_test::AudioStream;
using conversion_test::CScratchDir;
using conversion_test::Probe;
using conversion_test::RunFfmpeg;
using nlohmann::json;

// Input 0 is the picture, 50 frames in 2 s at 25 fps, and input 1 the tone. The %s takes the frame
// size, and the closing space separates the arguments appended after it.
constexpr char kClipSource[] =
    "-f lavfi -i testsrc=size=%s:rate=25:duration=2 "
    "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 ";

// Just the source text with its size goes through the fixed buffer, where a size such as "320x240"
// leaves ample room. The encoder options are appended as a string, so their length isn't bound by
// the 512 bytes.
std::string ClipArguments(const char* size, const char* more) {
    char text[512];
    std::snprintf(text, sizeof text, kClipSource, size);
    return std::string(text) + more;
}

// 320x240 (4:3) MPEG-4 video and stereo AAC audio, 2 seconds.
fs::path Clip4x3() {
    return fixtures::Media("cmd_clip_4x3.mkv",
                           ClipArguments("320x240", "-ac 2 -c:v mpeg4 -q:v 4 -c:a aac"));
}

// 320x136: a 40:17 picture.
fs::path Clip40x17() {
    return fixtures::Media("cmd_clip_40x17.mkv",
                           ClipArguments("320x136", "-ac 2 -c:v mpeg4 -q:v 4 -c:a aac"));
}

// Video in stream 0, stereo AAC in stream 1, mono AAC at 48 kHz in stream 2.
fs::path ClipThreeStreams() {
    // The explicit -map options keep both tones and fix the stream order; by default ffmpeg would
    // pick a single audio stream. -ac:a:0 and -ac:a:1 count audio streams alone, so they mean file
    // streams 1 and 2.
    return fixtures::Media(
        "cmd_clip_3streams.mkv",
        ClipArguments("320x240",
                      "-f lavfi -i sine=frequency=880:sample_rate=48000:duration=2 -map 0 -map 1 "
                      "-map 2 -c:v mpeg4 -q:v 4 -c:a aac -ac:a:0 2 -ac:a:1 1"));
}

std::string Utf8Name(const fs::path& path) { return platform::PathUtf8(path); }

// Describes the source as a probe would, but with fixed values: they must agree with how the
// Matroska clips above are encoded, or the command is built for a different file. Callers add the
// output's name and formats, and a clip of another kind needs its container and codec fields
// replaced, as the stream copy test does.
TConversionCommandInput ClipInput(const fs::path& clip, int darX, int darY) {
    TConversionCommandInput in;
    in.inputFileName = Utf8Name(clip);
    in.inputContainerName = "matroska,webm";
    in.inputVideoCodecName = "mpeg4";
    in.inputVideoBitrate = 400000;
    in.inputVideoCodecId = ORV_MEDIA_CODEC_ID_MPEG4;
    in.inputAudioCodecName = "aac";
    in.inputAudioBitrate = 128000;
    in.inputAudioCodecId = ORV_MEDIA_CODEC_ID_AAC;
    in.inputVideoStreamIndex = 0;
    in.inputAudioStreamIndex = 1;
    in.threadCount = 2;
    // Holds the input's aspect ratio and nothing of the output frame yet; tests that scale pass
    // the ratio to ComputeGeometry and store the full result here.
    in.geometry.inDarX = darX;
    in.geometry.inDarY = darY;
    return in;
}

// Returns the nth stream of a type, counting from 0, or null. The && lowers nth on matching
// streams alone: with nth = 1 the first match compares 1 with 0 and leaves 0, and the second match
// is returned. The pointer leads into probe, so the caller must keep that object alive and not
// pass a temporary.
const json* StreamOfType(const json& probe, const char* type, int nth = 0) {
    if (!probe.contains("streams")) return nullptr;
    for (const json& stream : probe["streams"])
        if (stream.value("codec_type", "") == type && nth-- == 0) return &stream;
    return nullptr;
}

int StreamCount(const json& probe, const char* type) {
    // The count doubles as the next index to ask for: streams 0, 1 and 2 found and 3 null gives 3.
    int count = 0;
    while (StreamOfType(probe, type, count)) ++count;
    return count;
}

// Counts by decoding the whole video stream, so the result doesn't depend on what the container's
// header claims. That makes it slower than reading the probe, hence its use just where the number
// matters.
int CountVideoFrames(const fs::path& file) {
    // The last two parse arguments turn exceptions off: output that isn't JSON gives a discarded
    // value, which the next check turns into 0 frames.
    const json counted =
        json::parse(fixtures::Run(fixtures::Tool("ffprobe") +
                                  " -v error -count_frames -select_streams v:0 -show_entries "
                                  "stream=nb_read_frames -of json " +
                                  fixtures::Quoted(file)),
                    nullptr, false);
    if (!counted.is_object() || counted["streams"].empty()) return 0;
    // ffprobe writes this count as a string, not a JSON number, so it needs converting.
    return std::stoi(counted["streams"][0].value("nb_read_frames", "0"));
}

// The types of an ISO media file's top-level boxes, in file order; empty for another file.
std::vector<std::string> TopLevelBoxes(const fs::path& file) {
    // Walks from header to header and seeks over the contents, so even a large media box costs no
    // more than a few bytes of reading.
    std::vector<std::string> types;
    std::ifstream in(file, std::ios::binary);
    unsigned char header[16];
    while (in.read(reinterpret_cast<char*>(header), 8)) {
        // The size is big-endian: bytes 00 00 00 20 give 32. Widening to 64 bits before shifting
        // keeps a high first byte from overflowing an int.
        std::uint64_t size = (std::uint64_t{header[0]} << 24) | (std::uint64_t{header[1]} << 16) |
                             (std::uint64_t{header[2]} << 8) | header[3];
        // Recorded before the size is judged, so a last box of size 0, which runs to the end of
        // the file, is still listed.
        types.emplace_back(reinterpret_cast<const char*>(header + 4), 4);
        std::uint64_t headerSize = 8;
        if (size == 1) {  // a 64-bit size follows the type
            if (!in.read(reinterpret_cast<char*>(header + 8), 8)) break;
            // The 1 was just a marker; it has to be cleared before the eight bytes at 8 to 15 are
            // shifted in, or it would end up in the result.
            size = 0;
            for (int i = 8; i < 16; ++i) size = (size << 8) | header[i];
            headerSize = 16;
        }
        // A size below the header's would also wrap round in the unsigned subtraction below and
        // seek to a meaningless place.
        if (size == 0 || size < headerSize) break;  // to the end of the file, or not a box
        // The size includes the header, which has been read already: a 32-byte box with an 8-byte
        // header leaves 24 bytes to skip.
        in.seekg(static_cast<std::streamoff>(size - headerSize), std::ios::cur);
    }
    return types;
}

// One row of the format table: what to ask for, then what ffprobe should report. Rows use
// designated initializers, which C++ requires in declaration order, so moving a field here can
// break them. An empty or zero expectation is mostly "not checked"; the two codec names are the
// exception.
struct TRunCase {
    // Also becomes the GoogleTest parameter name, so it must be unique among the rows and made of
    // letters, digits and underscores.
    const char* name;
    TORVVideoFormatType video = ORV_VIDEO_FORMAT_UNKNOWN;
    TORVAudioFormatType audio = ORV_AUDIO_FORMAT_UNKNOWN;
    const char* extension = "";
    int width = 320;  // the requested frame
    int height = 240;
    bool wideClip = false;  // the 40:17 clip instead of the 4:3 one
    // The rate and channel count serve twice, as the request and as the expected result.
    int sampleRate = 44100;
    int channels = 2;
    // Expected.
    const char* container = "";  // a name of ffprobe's format_name list
    // Empty means the output must have no video stream at all, not that the codec goes unchecked;
    // audioCodec works the same way.
    const char* videoCodec = "";
    const char* audioCodec = "";
    const char* aspect = "";   // display_aspect_ratio, where one is announced
    const char* profile = "";  // H.264 profile
    // ffprobe reports ten times the level, so 31 stands for level 3.1.
    int level = 0;             // H.264 level
    const char* tag = "";      // codec_tag_string
    bool checkDuration = true;
    bool durationFromFrames = false;  // the container records no duration: count the frames
    double startOffset = 0.0;
    // Seconds to convert from startOffset; zero or less makes the test expect the clip's full 2
    // seconds.
    double duration = -1.0;
    const char* pixelFormat = "";  // pix_fmt, where it matters
    int frames = 0;                // the video frames counted, where it matters
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name; without it a
// failing parameter would be shown as raw bytes.
void PrintTo(const TRunCase& c, std::ostream* os) { *os << c.name; }

// Serves the table-driven test. The plain TESTs further down share the suite name but don't use
// this class; the table's runs are listed apart from them, under the prefix "Formats/".
class CurrentDialectRunTest : public testing::TestWithParam<TRunCase> {};

// The added commas make the match cover whole names: "mp4" is found in "mov,mp4,m4a", while "mp"
// is not.
bool NamesInclude(const std::string& list, const std::string& name) {
    return ("," + list + ",").find("," + name + ",") != std::string::npos;
}

// Takes one row from request to result: builds the command, runs the tool, probes the output and
// compares container, length, video, audio and, for the MP4 family, box order. Steps that later
// ones depend on are ASSERTs; the rest are EXPECTs, so one run shows several differences.
TEST_P(CurrentDialectRunTest, ToolWritesTheFormat) {
    const TRunCase& c = GetParam();
    const fs::path clip = c.wideClip ? Clip40x17() : Clip4x3();
    // The ratio handed over must be that of the clip picked above: 320x240 is 4:3, and 320x136
    // divided by 8 is 40:17.
    TConversionCommandInput in = c.wideClip ? ClipInput(clip, 40, 17) : ClipInput(clip, 4, 3);
    in.videoFormat = c.video;
    in.videoFrameRate = c.video == ORV_VIDEO_FORMAT_UNKNOWN ? 0.0 : 25.0;
    in.videoBitrate = 300000;
    in.audioFormat = c.audio;
    in.audioBitrate = 96000;
    in.audioSampleRate = c.sampleRate;
    in.audioChannels = c.channels;
    in.startOffset = c.startOffset;
    in.intervalDuration = c.duration;
    // Reads the input ratio from in.geometry and then replaces the whole structure. The arguments
    // are evaluated before the assignment, so the ratio isn't lost.
    in.geometry =
        ComputeGeometry(c.video, c.width, c.height, in.geometry.inDarX, in.geometry.inDarY);
    CScratchDir dir(c.name);
    const fs::path output = dir.Path() / (std::string("out.") + c.extension);
    in.outputFileName = Utf8Name(output);

    // Kept in a variable so that a failure can print the very arguments that were run.
    const std::vector<std::wstring> args = CurrentArguments(BuildConversionCommand(in));
    const conversion_test::TToolRun run = RunFfmpeg(args);
    ASSERT_EQ(run.exitCode, 0) << Joined(args) << "\n" << run.output;
    const json probe = Probe(output);
    // Has to stop the test here, because the lookups below need a JSON object.
    ASSERT_TRUE(probe.is_object()) << "ffprobe cannot read " << output;
    // ffprobe names the demuxer, and one demuxer reads mov, mp4 and 3gp, so its list satisfies any
    // of those three. The codec, tag and size checks have to tell such outputs apart.
    EXPECT_TRUE(NamesInclude(probe["format"].value("format_name", ""), c.container))
        << probe["format"].value("format_name", "");
    // The length of the interval, not its end: starting at 0.5 s with a duration of 1.0 s should
    // give 1.0 s.
    const double expectedDuration = c.duration > 0 ? c.duration : 2.0;
    // At the clip's 25 fps, 50 frames make 2.0 s, and the tolerance of 0.2 s allows for 5 frames.
    if (c.durationFromFrames) {
        EXPECT_NEAR(CountVideoFrames(output) / 25.0, expectedDuration, 0.2);
    } else if (c.checkDuration) {
        // The duration is a string in ffprobe's JSON. The "0" used when it is absent makes the
        // comparison fail instead of letting stod throw.
        EXPECT_NEAR(std::stod(probe["format"].value("duration", "0")), expectedDuration, 0.2);
    }

    const json* video = StreamOfType(probe, "video");
    // Looks at the first character, so an empty name counts as false; the other text expectations
    // are tested the same way.
    if (*c.videoCodec) {
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(video->value("codec_name", ""), c.videoCodec);
        // The requested frame, made even; bars included (bars of 2 pixels are dropped).
        const std::optional<TPad> pad = PadValues(in.geometry);
        // When bars are added the stream has the padded size, otherwise the scaled one. Both come
        // from the geometry the command was built with, so this compares the tool's output with
        // the plan and does not check ComputeGeometry itself.
        EXPECT_EQ(video->value("width", 0), pad ? pad->width : in.geometry.width);
        EXPECT_EQ(video->value("height", 0), pad ? pad->height : in.geometry.height);
        if (*c.aspect) {
            EXPECT_EQ(video->value("display_aspect_ratio", ""), c.aspect);
        }
        if (*c.profile) {
            EXPECT_EQ(video->value("profile", ""), c.profile);
        }
        if (c.level) {
            EXPECT_EQ(video->value("level", 0), c.level);
        }
        if (*c.tag) {
            EXPECT_EQ(video->value("codec_tag_string", ""), c.tag);
        }
        if (*c.pixelFormat) {
            EXPECT_EQ(video->value("pix_fmt", ""), c.pixelFormat);
        }
        // Needs a full decode of the output, so it runs just for rows that give a number, such as
        // 50 for Motion-JPEG at 25 fps over 2 s.
        if (c.frames) {
            EXPECT_EQ(CountVideoFrames(output), c.frames);
        }
    } else {
        // The clip does have video, so an audio-only format has to drop it on purpose.
        EXPECT_EQ(video, nullptr);
    }

    const json* audio = StreamOfType(probe, "audio");
    if (*c.audioCodec) {
        ASSERT_NE(audio, nullptr);
        EXPECT_EQ(audio->value("codec_name", ""), c.audioCodec);
        // ffprobe gives the sample rate as a string but the channel count as a number, hence the
        // two kinds of comparison.
        EXPECT_EQ(audio->value("sample_rate", ""), std::to_string(c.sampleRate));
        EXPECT_EQ(audio->value("channels", 0), c.channels);
    } else {
        EXPECT_EQ(audio, nullptr);
    }
    // The MP4 family is written for the web: its index before the media.
    const std::vector<std::string> boxes = TopLevelBoxes(output);
    // Also true for mov, 3gp and m4a outputs, since ffprobe reports the same name list for them;
    // other containers have no such boxes to compare.
    if (NamesInclude(probe["format"].value("format_name", ""), "mp4")) {
        const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
        const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
        // Both must be present before their positions mean anything: a missing box would give the
        // end of the list as its position.
        ASSERT_NE(moov, boxes.end());
        ASSERT_NE(mdat, boxes.end());
        // A player can start before the whole file has arrived when moov comes first. In ftyp,
        // moov, free, mdat the positions are 1 and 3, which passes.
        EXPECT_LT(moov - boxes.begin(), mdat - boxes.begin()) << "the index follows the media";
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Formats, CurrentDialectRunTest,
    testing::Values(
        TRunCase{.name = "Mpeg4", .video = ORV_VIDEO_FORMAT_MPEG4, .audio = ORV_AUDIO_FORMAT_AAC,
                 .extension = "mp4", .container = "mp4", .videoCodec = "mpeg4",
                 .audioCodec = "aac", .aspect = "4:3"},
        TRunCase{.name = "Msmpeg4v2Pillarbox", .video = ORV_VIDEO_FORMAT_MSMPEG4V2,
                 .audio = ORV_AUDIO_FORMAT_MP3, .extension = "avi", .height = 180,
                 .container = "avi", .videoCodec = "msmpeg4v2", .audioCodec = "mp3"},
        TRunCase{.name = "Mpeg2Vob", .video = ORV_VIDEO_FORMAT_MPEG2VIDEO,
                 .audio = ORV_AUDIO_FORMAT_MP2, .extension = "vob", .container = "mpeg",
                 .videoCodec = "mpeg2video", .audioCodec = "mp2", .aspect = "4:3"},
        TRunCase{.name = "H263", .video = ORV_VIDEO_FORMAT_H263, .audio = ORV_AUDIO_FORMAT_AAC,
                 .extension = "3gp", .width = 352, .height = 288, .channels = 1,
                 .container = "3gp", .videoCodec = "h263", .audioCodec = "aac"},
        TRunCase{.name = "Psp", .video = ORV_VIDEO_FORMAT_MPEG4_2, .audio = ORV_AUDIO_FORMAT_AAC,
                 .extension = "mp4", .container = "mp4", .videoCodec = "mpeg4",
                 .audioCodec = "aac", .aspect = "4:3"},
        TRunCase{.name = "Swf", .video = ORV_VIDEO_FORMAT_SWF, .audio = ORV_AUDIO_FORMAT_MP3,
                 .extension = "swf", .sampleRate = 22050, .container = "swf",
                 .videoCodec = "flv1", .audioCodec = "mp3",
                 .durationFromFrames = true},
        TRunCase{.name = "Flv", .video = ORV_VIDEO_FORMAT_FLV, .audio = ORV_AUDIO_FORMAT_AAC,
                 .extension = "flv", .container = "flv", .videoCodec = "h264",
                 .audioCodec = "aac", .level = 30},
        // A Motion-JPEG video with every frame of the 2 s clip.
        TRunCase{.name = "MjpegVideo", .video = ORV_VIDEO_FORMAT_MJPEG, .extension = "avi",
                 .container = "avi", .videoCodec = "mjpeg", .frames = 50},
        TRunCase{.name = "MjpegWithSound", .video = ORV_VIDEO_FORMAT_MJPEG,
                 .audio = ORV_AUDIO_FORMAT_PCM_S16LE, .extension = "avi", .container = "avi",
                 .videoCodec = "mjpeg", .audioCodec = "pcm_s16le", .frames = 50},
        TRunCase{.name = "Jamaica", .video = ORV_VIDEO_FORMAT_JAMAICA,
                 .audio = ORV_AUDIO_FORMAT_MP2, .extension = "mpg", .width = 352,
                 .height = 288, .container = "mpeg", .videoCodec = "mpeg2video",
                 .audioCodec = "mp2", .aspect = "4:3"},
        TRunCase{.name = "DvdLetterbox", .video = ORV_VIDEO_FORMAT_DVD,
                 .audio = ORV_AUDIO_FORMAT_MP2, .extension = "vob", .width = 720, .height = 576,
                 .wideClip = true, .sampleRate = 48000, .container = "mpeg",
                 .videoCodec = "mpeg2video", .audioCodec = "mp2", .aspect = "16:9"},
        TRunCase{.name = "H264Main", .video = ORV_VIDEO_FORMAT_H264_MAIN,
                 .audio = ORV_AUDIO_FORMAT_AAC, .extension = "mp4", .container = "mp4",
                 .videoCodec = "h264", .audioCodec = "aac", .aspect = "4:3", .profile = "Main",
                 .level = 31},
        TRunCase{.name = "H264Baseline", .video = ORV_VIDEO_FORMAT_H264_BASELINE,
                 .audio = ORV_AUDIO_FORMAT_AAC, .extension = "mp4", .container = "mp4",
                 .videoCodec = "h264", .audioCodec = "aac", .profile = "Constrained Baseline",
                 .level = 20},
        TRunCase{.name = "H264High", .video = ORV_VIDEO_FORMAT_H264_HIGH,
                 .audio = ORV_AUDIO_FORMAT_AAC, .extension = "mp4", .container = "mp4",
                 .videoCodec = "h264", .audioCodec = "aac", .profile = "High", .level = 31},
        TRunCase{.name = "H264PspHard", .video = ORV_VIDEO_FORMAT_H264_PSP_HARD,
                 .audio = ORV_AUDIO_FORMAT_AAC, .extension = "mp4", .container = "mp4",
                 .videoCodec = "h264", .audioCodec = "aac", .profile = "Main", .level = 21},
        TRunCase{.name = "H264PspLite", .video = ORV_VIDEO_FORMAT_H264_PSP_LITE,
                 .audio = ORV_AUDIO_FORMAT_AAC, .extension = "mp4", .container = "mp4",
                 .videoCodec = "h264", .audioCodec = "aac", .profile = "Constrained Baseline",
                 .level = 13},
        TRunCase{.name = "AviForWii", .video = ORV_VIDEO_FORMAT_AVI_FOR_WII,
                 .audio = ORV_AUDIO_FORMAT_PCM_S16LE, .extension = "avi", .container = "avi",
                 .videoCodec = "mjpeg", .audioCodec = "pcm_s16le"},
        TRunCase{.name = "NintendoDs", .video = ORV_VIDEO_FORMAT_NINTENDO_DS,
                 .audio = ORV_AUDIO_FORMAT_MP3, .extension = "avi", .width = 256, .height = 192,
                 .container = "avi", .videoCodec = "mpeg4", .audioCodec = "mp3", .tag = "DIVX"},
        TRunCase{.name = "Mov", .video = ORV_VIDEO_FORMAT_MOV, .audio = ORV_AUDIO_FORMAT_AAC,
                 .extension = "mov", .container = "mov", .videoCodec = "mpeg4",
                 .audioCodec = "aac", .aspect = "4:3"},
        TRunCase{.name = "Webm", .video = ORV_VIDEO_FORMAT_WEBM, .audio = ORV_AUDIO_FORMAT_VORBIS,
                 .extension = "webm", .width = 160, .height = 120, .container = "webm",
                 .videoCodec = "vp8", .audioCodec = "vorbis", .aspect = "4:3",
                 .pixelFormat = "yuv420p"},
        TRunCase{.name = "WebmOgg", .video = ORV_VIDEO_FORMAT_WEBM, .audio = ORV_AUDIO_FORMAT_OGG,
                 .extension = "webm", .width = 160, .height = 120, .container = "webm",
                 .videoCodec = "vp8", .audioCodec = "vorbis"},
        // The audio codec asked for, in every container that holds it.
        TRunCase{.name = "DvdAc3", .video = ORV_VIDEO_FORMAT_DVD, .audio = ORV_AUDIO_FORMAT_AC3,
                 .extension = "vob", .width = 720, .height = 576, .sampleRate = 48000,
                 .container = "mpeg", .videoCodec = "mpeg2video", .audioCodec = "ac3"},
        TRunCase{.name = "Mpeg2VobAc3", .video = ORV_VIDEO_FORMAT_MPEG2VIDEO,
                 .audio = ORV_AUDIO_FORMAT_AC3, .extension = "vob", .sampleRate = 48000,
                 .container = "mpeg", .videoCodec = "mpeg2video", .audioCodec = "ac3"},
        TRunCase{.name = "Mp4Ac3", .video = ORV_VIDEO_FORMAT_H264_MAIN,
                 .audio = ORV_AUDIO_FORMAT_AC3, .extension = "mp4", .sampleRate = 48000,
                 .container = "mp4", .videoCodec = "h264", .audioCodec = "ac3"},
        TRunCase{.name = "MkvAc3", .video = ORV_VIDEO_FORMAT_MKV, .audio = ORV_AUDIO_FORMAT_AC3,
                 .extension = "mkv", .sampleRate = 48000, .container = "matroska",
                 .videoCodec = "h264", .audioCodec = "ac3"},
        TRunCase{.name = "MkvFlac", .video = ORV_VIDEO_FORMAT_MKV, .audio = ORV_AUDIO_FORMAT_FLAC,
                 .extension = "mkv", .container = "matroska", .videoCodec = "h264",
                 .audioCodec = "flac"},
        TRunCase{.name = "AviWav", .video = ORV_VIDEO_FORMAT_MSMPEG4V2,
                 .audio = ORV_AUDIO_FORMAT_WAV, .extension = "avi", .container = "avi",
                 .videoCodec = "msmpeg4v2", .audioCodec = "pcm_s16le"},
        TRunCase{.name = "MovMp4Audio", .video = ORV_VIDEO_FORMAT_MOV,
                 .audio = ORV_AUDIO_FORMAT_MP4, .extension = "mov", .container = "mov",
                 .videoCodec = "mpeg4", .audioCodec = "aac"},
        TRunCase{.name = "Wmv", .video = ORV_VIDEO_FORMAT_WMV, .audio = ORV_AUDIO_FORMAT_WMAV2,
                 .extension = "wmv", .container = "asf", .videoCodec = "wmv2",
                 .audioCodec = "wmav2"},
        TRunCase{.name = "Mkv", .video = ORV_VIDEO_FORMAT_MKV, .audio = ORV_AUDIO_FORMAT_AAC,
                 .extension = "mkv", .container = "matroska", .videoCodec = "h264",
                 .audioCodec = "aac", .aspect = "4:3", .profile = "High", .level = 30},
        TRunCase{.name = "M2ts", .video = ORV_VIDEO_FORMAT_M2TS, .audio = ORV_AUDIO_FORMAT_MP2,
                 .extension = "m2ts", .container = "mpegts", .videoCodec = "mpeg2video",
                 .audioCodec = "mp2", .aspect = "4:3"},
        TRunCase{.name = "Mp4Interval", .video = ORV_VIDEO_FORMAT_MPEG4,
                 .audio = ORV_AUDIO_FORMAT_AAC, .extension = "mp4", .container = "mp4",
                 .videoCodec = "mpeg4", .audioCodec = "aac", .startOffset = 0.5,
                 .duration = 1.0},
        // Audio only.
        TRunCase{.name = "Aac", .audio = ORV_AUDIO_FORMAT_AAC, .extension = "aac",
                 .container = "aac", .audioCodec = "aac"},
        TRunCase{.name = "Mp2Mono", .audio = ORV_AUDIO_FORMAT_MP2, .extension = "mp2",
                 .sampleRate = 22050, .channels = 1, .container = "mp3", .audioCodec = "mp2"},
        TRunCase{.name = "Wav", .audio = ORV_AUDIO_FORMAT_WAV, .extension = "wav",
                 .container = "wav", .audioCodec = "pcm_s16le"},
        TRunCase{.name = "PcmU8", .audio = ORV_AUDIO_FORMAT_PCM_U8, .extension = "wav",
                 .sampleRate = 8000, .channels = 1, .container = "wav", .audioCodec = "pcm_u8"},
        TRunCase{.name = "PcmS32", .audio = ORV_AUDIO_FORMAT_PCM_S32LE, .extension = "wav",
                 .container = "wav", .audioCodec = "pcm_s32le"},
        TRunCase{.name = "Wma", .audio = ORV_AUDIO_FORMAT_WMAV2, .extension = "wma",
                 .container = "asf", .audioCodec = "wmav2"},
        TRunCase{.name = "Ogg", .audio = ORV_AUDIO_FORMAT_OGG, .extension = "ogg",
                 .container = "ogg", .audioCodec = "vorbis"},
        TRunCase{.name = "Vorbis", .audio = ORV_AUDIO_FORMAT_VORBIS, .extension = "ogg",
                 .container = "ogg", .audioCodec = "vorbis"},
        TRunCase{.name = "Flac", .audio = ORV_AUDIO_FORMAT_FLAC, .extension = "flac",
                 .container = "flac", .audioCodec = "flac"},
        TRunCase{.name = "M4a", .audio = ORV_AUDIO_FORMAT_M4A, .extension = "m4a",
                 .container = "mp4", .audioCodec = "aac"},
        TRunCase{.name = "Mp4Audio", .audio = ORV_AUDIO_FORMAT_MP4, .extension = "mp4",
                 .container = "mp4", .audioCodec = "aac"},
        TRunCase{.name = "Ac3", .audio = ORV_AUDIO_FORMAT_AC3, .extension = "ac3",
                 .sampleRate = 48000, .container = "ac3", .audioCodec = "ac3"},
        TRunCase{.name = "Mp3", .audio = ORV_AUDIO_FORMAT_MP3, .extension = "mp3",
                 .container = "mp3", .audioCodec = "mp3"}),
    [](const testing::TestParamInfo<TRunCase>& param) { return param.param.name; });
// clang-format on

// H.264 with B-frames (x264's defaults, 3 of them) in MP4, 6 s at 30 fps with key frames every
// 250 frames, and AAC.
fs::path H264BFramesClip() {
    return fixtures::Media("cmd_h264_bframes.mp4",
                           "-f lavfi -i testsrc=size=320x240:rate=30:duration=6 "
                           "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=6 "
                           "-c:v libx264 -bf 3 -c:a aac");
}

// Copying streams with B-frames is where frames easily go missing, because they are stored in
// another order than they are shown. Each case therefore decodes the output and counts its frames.
TEST(CurrentDialectRunTest, StreamCopyKeepsEveryFrame) {
    const fs::path clip = H264BFramesClip();
    const int inputFrames = CountVideoFrames(clip);
    // The expected counts below build on 180, 6 s at 30 fps. A clip of another length stops the
    // test here instead of failing less clearly later.
    ASSERT_EQ(inputFrames, 180);
    // One copy case: start is in seconds, and frames is the number the output must decode to.
    struct TCase {
        const char* name;
        TORVAudioFormatType audio;
        double start;
        int frames;
    };
    // For the late start, 2 s at 30 fps are 60 frames, which leaves 180 - 60 = 120.
    const TCase table[] = {
        {"VideoAndAudioCopied", ORV_AUDIO_FORMAT_RAW, 0.0, inputFrames},
        {"VideoCopiedAudioEncoded", ORV_AUDIO_FORMAT_AAC, 0.0, inputFrames},
        // From 2 s on, every frame after the start: the only key frame is at 0, so the input
        // seek decodes from it and shows from 2 s; an output cut keeps nothing before the next
        // key frame.
        {"CopiedFromLater", ORV_AUDIO_FORMAT_RAW, 2.0, inputFrames - 60},
    };
    for (const TCase& c : table) {
        // Adds the case name to failures, which would otherwise all point to the same lines of the
        // loop.
        SCOPED_TRACE(c.name);
        TConversionCommandInput in = ClipInput(clip, 4, 3);
        // ClipInput describes a Matroska file with MPEG-4 video; this clip is H.264 in MP4, so the
        // container and both codec fields are replaced. The audio is AAC either way.
        in.inputContainerName = "mov,mp4,m4a,3gp,3g2,mj2";
        in.inputVideoCodecName = "h264";
        in.inputVideoCodecId = ORV_MEDIA_CODEC_ID_H264;
        // Requests the video unchanged, so no output size is computed and the geometry keeps just
        // the input ratio.
        in.videoFormat = ORV_VIDEO_FORMAT_RAW;
        in.audioFormat = c.audio;
        in.audioSampleRate = 44100;
        in.audioChannels = 2;
        in.startOffset = c.start;
        CScratchDir dir(c.name);
        const fs::path output = dir.Path() / "out.mp4";
        in.outputFileName = Utf8Name(output);
        const std::vector<std::wstring> args = CurrentArguments(BuildConversionCommand(in));
        const conversion_test::TToolRun run = RunFfmpeg(args);
        ASSERT_EQ(run.exitCode, 0) << Joined(args) << "\n" << run.output;
        EXPECT_EQ(CountVideoFrames(output), c.frames) << Joined(args);
        const json probe = Probe(output);
        const json* audio = StreamOfType(probe, "audio");
        ASSERT_NE(audio, nullptr);
        // Holds for copying and encoding alike: the source is AAC, and AAC is also the format
        // asked for when encoding.
        EXPECT_EQ(audio->value("codec_name", ""), "aac");
    }
}

TEST(CurrentDialectRunTest, AmrNbHasNoEncoderAndFails) {
    TConversionCommandInput in = ClipInput(Clip4x3(), 4, 3);
    // No video format is set, which makes this an audio-only request. 8000 Hz, mono and 12200
    // bit/s are values AMR-NB allows, so the settings themselves give no reason to fail.
    in.audioFormat = ORV_AUDIO_FORMAT_AMR_NB;
    in.audioSampleRate = 8000;
    in.audioChannels = 1;
    in.audioBitrate = 12200;
    CScratchDir dir("amr");
    in.outputFileName = Utf8Name(dir.Path() / "out.amr");
    const conversion_test::TToolRun run = RunFfmpeg(CurrentArguments(BuildConversionCommand(in)));
    EXPECT_NE(run.exitCode, 0);
    // The message takes -1 to mean that the tool never ran. Without this check a missing tool
    // would pass for the expected failure.
    EXPECT_NE(run.exitCode, -1) << "the tool did not start";
}

// Runs a conversion whose file names are full of characters that a shell or an option parser would
// act on. The names must arrive as single, unchanged arguments.
TEST(CurrentDialectRunTest, AwkwardNamesReachTheToolWhole) {
    // Relative names, run from the directory that holds them: the leading dash is the first
    // character of the argument.
    CScratchDir dir("names");
#ifdef _WIN32
    // No '"' in a Windows name; '^' and '&' are what its shell would escape or split on.
    const std::string inputName = "-in ^&; \xc3\xa9t\xc3\xa9 'x'.mkv";
    const std::string outputName = "-out $(ls) & \xe6\x97\xa5\xe6\x9c\xac.mp4";
#else
    // A shell would expand $HOME, split at ';' and end an argument at a quote. The \x escapes
    // spell out UTF-8 bytes, so the names don't depend on the source file's encoding.
    const std::string inputName = "-in $HOME; \"q\" \xc3\xa9t\xc3\xa9 'x'.mkv";
    const std::string outputName = "-out $(ls) ; \"q\" \xe6\x97\xa5\xe6\x9c\xac.mp4";
#endif
    // Utf8Path turns the bytes into a path explicitly; a plain narrow string would be read in the
    // system's code page on Windows.
    fs::copy_file(Clip4x3(), dir.Path() / platform::Utf8Path(inputName));
    TConversionCommandInput in = ClipInput(inputName, 4, 3);
    in.videoFormat = ORV_VIDEO_FORMAT_MPEG4;
    in.videoFrameRate = 25.0;
    in.audioFormat = ORV_AUDIO_FORMAT_AAC;
    in.geometry = ComputeGeometry(in.videoFormat, 160, 120, 4, 3);
    in.outputFileName = outputName;
    // Replaces the name ClipInput stored, which went through fs::path and could be altered on
    // Windows. The command now gets exactly the bytes used to name the copy.
    in.inputFileName = inputName;
    // The second argument is the directory to run in, which the relative names need in order to
    // resolve.
    const conversion_test::TToolRun run =
        RunFfmpeg(CurrentArguments(BuildConversionCommand(in)), dir.Path());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Exactly the one output file next to the input, and it is a real conversion.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.Path())) ++files;
    // The input and one output. A name that was split or expanded would leave another number of
    // files, or fail above.
    EXPECT_EQ(files, 2);
    const json probe = Probe(dir.Path() / platform::Utf8Path(outputName));
    ASSERT_TRUE(probe.is_object());
    // The input is 320 wide, so 160 shows that the picture was really scaled and that this isn't
    // the source under a new name.
    EXPECT_EQ(StreamOfType(probe, "video")->value("width", 0), 160);
}

// Builds three audio outputs from two audio inputs, using input stream 1 twice, each with its own
// codec, rate and channel count.
TEST(CurrentDialectRunTest, ExtendedModeWritesOneVideoAndThreeAudioStreams) {
    TConversionCommandInput in = ClipInput(ClipThreeStreams(), 4, 3);
    in.extendedMode = true;
    in.videoFormat = ORV_VIDEO_FORMAT_MKV;
    in.videoFrameRate = 25.0;
    in.videoBitrate = 300000;
    in.geometry = ComputeGeometry(in.videoFormat, 320, 240, 4, 3);
    in.inputVideoStreamCount = 1;
    in.outputVideoStreamCount = 1;
    // The first argument is the stream's index in the input file, where 0 is the video; the rates
    // and channels repeat those the clip was made with.
    in.inputAudioStreams = {AudioStream(1, ORV_AUDIO_FORMAT_UNKNOWN, 128000, 44100, 2),
                            AudioStream(2, ORV_AUDIO_FORMAT_UNKNOWN, 128000, 48000, 1)};
    // The order of this list is the order expected in the output. The third stream asks for a bit
    // rate of 0, and the run must still succeed.
    in.outputAudioStreams = {AudioStream(1, ORV_AUDIO_FORMAT_AAC, 96000, 44100, 2),
                             AudioStream(2, ORV_AUDIO_FORMAT_MP3, 64000, 22050, 1),
                             AudioStream(1, ORV_AUDIO_FORMAT_MP2, 0, 32000, 1)};
    // The main settings are the first output stream's, as the driver sets them.
    in.audioFormat = ORV_AUDIO_FORMAT_AAC;
    in.audioBitrate = 96000;
    in.audioSampleRate = 44100;
    in.audioChannels = 2;
    CScratchDir dir("extended");
    in.outputFileName = Utf8Name(dir.Path() / "out.mkv");
    const std::vector<std::wstring> args = CurrentArguments(BuildConversionCommand(in));
    const conversion_test::TToolRun run = RunFfmpeg(args);
    ASSERT_EQ(run.exitCode, 0) << Joined(args) << "\n" << run.output;
    const json probe = Probe(dir.Path() / "out.mkv");
    ASSERT_TRUE(probe.is_object());
    EXPECT_EQ(StreamCount(probe, "video"), 1);
    // Fatal because the loop below dereferences three audio streams without checking for null.
    ASSERT_EQ(StreamCount(probe, "audio"), 3);
    struct TExpected {
        const char* codec;
        const char* rate;
        int channels;
    };
    // Same order as outputAudioStreams. The codecs and rates all differ, so two swapped streams
    // can't go unnoticed.
    const TExpected expected[] = {{"aac", "44100", 2}, {"mp3", "22050", 1}, {"mp2", "32000", 1}};
    for (int i = 0; i < 3; ++i) {
        // Here i counts audio streams alone, so the video's place in the file doesn't matter.
        const json& stream = *StreamOfType(probe, "audio", i);
        EXPECT_EQ(stream.value("codec_name", ""), expected[i].codec) << i;
        EXPECT_EQ(stream.value("sample_rate", ""), expected[i].rate) << i;
        EXPECT_EQ(stream.value("channels", 0), expected[i].channels) << i;
    }
}

TEST(CurrentDialectRunTest, PrePassWritesWav) {
    CScratchDir dir("prepass");
    // ffmpeg normally picks the container from the extension, and ".tmp" names none, so the
    // command itself has to ask for WAV.
    const fs::path wav = dir.Path() / "ORV1.tmp";
    const TPrePassCommand command =
        BuildPrePassCommand(Utf8Name(Clip4x3()), 1, 22050, Utf8Name(wav));
    ASSERT_EQ(RunFfmpeg(command.currentArgs).exitCode, 0);
    const json probe = Probe(wav);
    ASSERT_TRUE(probe.is_object());
    EXPECT_EQ(probe["format"].value("format_name", ""), "wav");
    EXPECT_EQ(StreamOfType(probe, "video"), nullptr);
    // Must stop the test when there is no audio, as the next two lines dereference the result.
    ASSERT_NE(StreamOfType(probe, "audio"), nullptr);
    EXPECT_EQ(StreamOfType(probe, "audio")->value("sample_rate", ""), "22050");
    // The source is stereo at 44100 Hz, so mono at 22050 Hz shows that the command converted both
    // and did not just copy the samples.
    EXPECT_EQ(StreamOfType(probe, "audio")->value("channels", 0), 1);
}

// Captures the same moment with both ways of seeking. 1.2 s lies inside the 2 s clip, 30 frames in
// at 25 fps, so there is a picture to find.
TEST(CurrentDialectRunTest, FrameCaptureWritesOneJpegEitherWay) {
    CScratchDir dir("frame");
    for (const EFrameSeek seek : {EFrameSeek::kFast, EFrameSeek::kSlow}) {
        // Each way writes its own file, so the second can't pass on what the first left behind.
        const fs::path jpeg = dir.Path() / (seek == EFrameSeek::kFast ? "fast.jpg" : "slow.jpg");
        const TFrameCaptureCommand command =
            BuildFrameCaptureCommand(seek, 1.2, Utf8Name(Clip4x3()), Utf8Name(jpeg));
        ASSERT_EQ(RunFfmpeg(command.currentArgs).exitCode, 0);
        const json probe = Probe(jpeg);
        ASSERT_TRUE(probe.is_object());
        const json* video = StreamOfType(probe, "video");
        ASSERT_NE(video, nullptr);
        // ffprobe presents a JPEG image as a video stream with the mjpeg codec. The size below is
        // the clip's own, so the capture must not scale.
        EXPECT_EQ(video->value("codec_name", ""), "mjpeg");
        EXPECT_EQ(video->value("width", 0), 320);
        EXPECT_EQ(video->value("height", 0), 240);
    }
}

}  // namespace
}  // namespace conversion
