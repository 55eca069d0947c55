// The classic dialect, character for character.
#include <gtest/gtest.h>

#include <functional>

#include "conversion/command_inputs.h"
#include "conversion/command_line.h"

namespace conversion {
namespace {

using conversion_test::AudioStream;
using conversion_test::ExampleInput;
using conversion_test::ExtendedInput;

// The codec piece expected for ORV_VIDEO_FORMAT_H264_MAIN. Each piece opens with its own space, so
// that pieces join by plain concatenation; dropping that space would run two arguments together.
// The order of the options counts as much as their values, since the tests compare whole strings.
const std::wstring kMain31 =
    L" -vcodec libx264 -vprofile main -level 31 -pix_fmt yuv420p -flags2 "
    L"+bpyramid+wpred+mixed_refs+dct8x8 -me_method umh -partitions "
    L"+parti4x4+parti8x8+partp4x4+partp8x8+partb8x8 -refs 2 -trellis 2 -subq 7 -brd_scale 1 "
    L"-me_range 16 -qmin 10 -qmax 51 -keyint_min 25 -qcomp 0.6";
// The codec piece expected for ORV_VIDEO_FORMAT_MKV, which the Extended cases with video use as
// well. It matches the H264_HIGH row of the format table except for the level, 30 here and 31
// there, so a change to one may belong in the other.
const std::wstring kHigh30 =
    L" -vcodec libx264 -vprofile high -level 30 -pix_fmt yuv420p -flags2 "
    L"+bpyramid+wpred+mixed_refs+dct8x8 -me_method umh -partitions "
    L"+parti4x4+parti8x8+partp4x4+partp8x8+partb8x8 -refs 3 -bf 6 -directpred 3 -subq 7 "
    L"-trellis 2 -me_range 16 -qmin 10 -qmax 51 -keyint_min 25 -qcomp 0.6 -qdiff 4";
// What the unchanged example writes between -ss and the sound. It is built from kMain31 and must
// stay below it, because namespace-scope strings with dynamic initialization are constructed in
// the order of their definitions. Cases that alter the rate, size or bit rate spell the tail out
// again after kMain31.
const std::wstring kExampleVideo = kMain31 + L" -r 25.000000 -s 640x352 -b:v 800000 -aspect 16:9";
// The sound pieces in their fixed order: codec, bit rate, sample rate, channels. Cases that lose
// one of them, such as Mp3InputGetsNoBitrate, write the remaining ones out in the same order.
const std::wstring kExampleAudio = L" -acodec libvo_aacenc -ab 128000 -ar 44100 -ac 2";

// One row of the parameterized test: a change made to a fresh example input, and the whole
// argument string expected afterwards.
struct TClassicCase {
    // Becomes the last part of the test's name, so it must be unique among the rows and hold only
    // letters, digits and underscores, as GoogleTest demands.
    const char* name;
    // Edits the example in place. An empty body, as in the Example row, tests the example itself;
    // a body may also replace the input outright, as the Extended rows do.
    std::function<void(TConversionCommandInput&)> change;
    std::wstring text;
};

// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter. Without
// it a failure would show the raw bytes of the struct instead of the row's name.
void PrintTo(const TClassicCase& c, std::ostream* os) { *os << c.name; }

// The TEST_P rows run under the name Cases/ClassicCommandTest, while the plain TESTs further down
// run under ClassicCommandTest. A filter of ClassicCommandTest.* therefore picks up the plain
// tests but not these rows.
class ClassicCommandTest : public testing::TestWithParam<TClassicCase> {};

TEST_P(ClassicCommandTest, WritesTheArgumentString) {
    // Built anew for each row, so one row's change cannot reach another.
    TConversionCommandInput in = ExampleInput();
    GetParam().change(in);
    EXPECT_EQ(ClassicText(BuildConversionCommand(in)), GetParam().text);
}

// Changes the format and its geometry together, since ComputeGeometry takes the format as well as
// the frame and the picture's shape. Setting the format alone would leave the geometry that was
// made for the example. Rows that copy or drop the video do set the format alone, and their
// expected text has no size in it.
void SetVideo(TConversionCommandInput& in, TORVVideoFormatType format, int width, int height,
              int darX, int darY) {
    in.videoFormat = format;
    // Three results from the rows below. A 4:3 picture in 640x360 is 360*4/3 = 480 wide, with bars
    // of (640-480)/2 = 80. A 40:17 picture on a 16:9 DVD frame of 720x576 works out at 435.2 lines
    // and is written as 436, with bars of 70. A 4:3 picture in 100x74 comes to 98 wide, and its
    // two spare columns give no pad filter.
    in.geometry = ComputeGeometry(format, width, height, darX, darY);
}

// Each expected string is written out or joined from the constants above, never taken from the
// code under test. The lambda at the end names each test after its row, where GoogleTest would
// otherwise number them.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClassicCommandTest,
    testing::Values(
        TClassicCase{"Example", [](auto&) {},
                     L"-y -i \"in.mkv\" -map 0:0 -map 0:1 -ss 0.00" + kExampleVideo +
                         kExampleAudio + L" -f mp4 -threads 3 \"out.mp4\""},
        TClassicCase{"Interval",
                     [](auto& in) {
                         // Written with two decimals after the maps, as -ss 3.25. An offset of
                         // zero is still written, as the -ss 0.00 of the other rows shows.
                         in.startOffset = 3.25;
                         // Gives -t 12.50, which stands before the first -i and so far from -ss. A
                         // duration of zero writes no -t at all, as the next row expects.
                         in.intervalDuration = 12.5;
                     },
                     L"-y -t 12.50 -i \"in.mkv\" -map 0:0 -map 0:1 -ss 3.25" + kExampleVideo +
                         kExampleAudio + L" -f mp4 -threads 3 \"out.mp4\""},
        TClassicCase{"ZeroDurationIsToTheEnd", [](auto& in) { in.intervalDuration = 0.0; },
                     L"-y -i \"in.mkv\" -map 0:0 -map 0:1 -ss 0.00" + kExampleVideo +
                         kExampleAudio + L" -f mp4 -threads 3 \"out.mp4\""},
        TClassicCase{"NoVideoToAac",
                     [](auto& in) {
                         // Without video the text gets -vn and loses the -map pair, -threads and,
                         // for this sound format, -f as well.
                         in.videoFormat = ORV_VIDEO_FORMAT_UNKNOWN;
                         in.outputFileName = "out.aac";
                     },
                     L"-y -i \"in.mkv\" -ss 0.00 -vn" + kExampleAudio + L" \"out.aac\""},
        TClassicCase{"CopyFromProgramStreamToAc3",
                     [](auto& in) {
                         // Copying writes -vcodec copy and nothing about rate, size, bit rate or
                         // shape, although the example still carries those settings.
                         in.videoFormat = ORV_VIDEO_FORMAT_RAW;
                         in.inputContainerName = "mpeg";
                         in.inputVideoCodecId = ORV_MEDIA_CODEC_ID_MPEG2VIDEO;
                         // AC3 has no -acodec piece, so the sound starts at -ab. With this sound
                         // the copied program stream goes to -f vob; the AAC row that follows has
                         // the same input and gets no -f.
                         in.audioFormat = ORV_AUDIO_FORMAT_AC3;
                         in.outputFileName = "out.vob";
                     },
                     L"-y -i \"in.mkv\" -map 0:0 -map 0:1 -ss 0.00 -vcodec copy -ab 128000 -ar "
                     L"44100 -ac 2 -f vob \"out.vob\""},
        TClassicCase{"CopyFromProgramStreamToAac",
                     [](auto& in) {
                         in.videoFormat = ORV_VIDEO_FORMAT_RAW;
                         in.inputContainerName = "mpeg";
                         in.inputVideoCodecId = ORV_MEDIA_CODEC_ID_MPEG2VIDEO;
                     },
                     L"-y -i \"in.mkv\" -map 0:0 -map 0:1 -ss 0.00 -vcodec copy" + kExampleAudio +
                         L" \"out.mp4\""},
        TClassicCase{"CopyKeepsTheInputContainer",
                     [](auto& in) {
                         // Copying both streams also keeps the container: -f receives the input's
                         // container name as it stands, including the comma in matroska,webm.
                         in.videoFormat = ORV_VIDEO_FORMAT_RAW;
                         in.audioFormat = ORV_AUDIO_FORMAT_RAW;
                     },
                     L"-y -i \"in.mkv\" -map 0:0 -map 0:1 -ss 0.00 -vcodec copy -acodec copy -f "
                     L"matroska,webm \"out.mp4\""},
        TClassicCase{"SameAsInput",
                     [](auto& in) {
                         // The codec arguments now come from the input's own names, h264 and aac,
                         // and the sound's -ab is 96000 instead of the 128000 seen in the other
                         // rows. No size, frame rate or channel count is written.
                         in.videoFormat = ORV_VIDEO_FORMAT_SAME_AS_INPUT;
                         in.audioFormat = ORV_AUDIO_FORMAT_SAME_AS_INPUT;
                         // Differs from the example's matroska,webm, so the expected -f avi can
                         // only have come from this field.
                         in.inputContainerName = "avi";
                     },
                     L"-y -i \"in.mkv\" -map 0:0 -map 0:1 -ss 0.00 -vcodec h264 -b 1000000000 "
                     L"-acodec aac -ab 96000 -f avi \"out.mp4\""},
        TClassicCase{
            "InputWithoutAudio",
            [](auto& in) {
                // The name and the index are cleared together, so that the input consistently has
                // no sound. The result is the same text as in the NoAudioOutput row: -an replaces
                // the sound pieces and the -map pair goes.
                in.inputAudioCodecName.clear();
                in.inputAudioStreamIndex = -1;
            },
            L"-y -i \"in.mkv\" -ss 0.00" + kExampleVideo + L" -an -f mp4 -threads 3 \"out.mp4\""},
        TClassicCase{
            "NoAudioOutput", [](auto& in) { in.audioFormat = ORV_AUDIO_FORMAT_UNKNOWN; },
            L"-y -i \"in.mkv\" -ss 0.00" + kExampleVideo + L" -an -f mp4 -threads 3 \"out.mp4\""},
        TClassicCase{"AacInputGets128k", [](auto& in) { in.audioBitrate = 0; },
                     L"-y -i \"in.mkv\" -map 0:0 -map 0:1 -ss 0.00" + kExampleVideo +
                         L" -acodec libvo_aacenc -ab 128k -ar 44100 -ac 2 -f mp4 -threads 3 "
                         L"\"out.mp4\""},
        TClassicCase{"Mp3InputGetsNoBitrate",
                     [](auto& in) {
                         // With no bit rate asked for, the input's sound codec decides. The AAC
                         // input of the row above gets the default, written 128k and not 128000.
                         in.audioBitrate = 0;
                         // An MP3 input gets no -ab at all, while the sample rate and channels are
                         // still written.
                         in.inputAudioCodecId = ORV_MEDIA_CODEC_ID_MP3;
                     },
                     L"-y -i \"in.mkv\" -map 0:0 -map 0:1 -ss 0.00" + kExampleVideo +
                         L" -acodec libvo_aacenc -ar 44100 -ac 2 -f mp4 -threads 3 \"out.mp4\""},
        TClassicCase{"VideoBitrateFromInputWhenZero", [](auto& in) { in.videoBitrate = 0; },
                     L"-y -i \"in.mkv\" -map 0:0 -map 0:1 -ss 0.00" + kMain31 +
                         L" -r 25.000000 -s 640x352 -b:v 1000000 -aspect 16:9" + kExampleAudio +
                         L" -f mp4 -threads 3 \"out.mp4\""},
        TClassicCase{"NoFrameRate", [](auto& in) { in.videoFrameRate = 0.0; },
                     L"-y -i \"in.mkv\" -map 0:0 -map 0:1 -ss 0.00" + kMain31 +
                         L" -s 640x352 -b:v 800000 -aspect 16:9" + kExampleAudio +
                         L" -f mp4 -threads 3 \"out.mp4\""},
        TClassicCase{"FractionalFrameRate", [](auto& in) { in.videoFrameRate = 30000.0 / 1001; },
                     L"-y -i \"in.mkv\" -map 0:0 -map 0:1 -ss 0.00" + kMain31 +
                         L" -r 29.970030 -s 640x352 -b:v 800000 -aspect 16:9" + kExampleAudio +
                         L" -f mp4 -threads 3 \"out.mp4\""},
        TClassicCase{"MjpegDropsTheBitrate",
                     [](auto& in) {
                         // For this format -qscale 1 stands in the codec piece and -b:v is left
                         // out, although the example asks for 800000. The 16:9 picture needs no
                         // bars here, and no -aspect is written.
                         SetVideo(in, ORV_VIDEO_FORMAT_MJPEG, 640, 352, 16, 9);
                         in.audioFormat = ORV_AUDIO_FORMAT_UNKNOWN;
                         in.outputFileName = "out.jpg";
                     },
                     L"-y -i \"in.mkv\" -ss 0.00 -vcodec mjpeg -pix_fmt yuvj420p -qscale 1 -r "
                     L"25.000000 -s 640x352 -an -f image2 \"out.jpg\""},
        TClassicCase{"JamaicaWithoutBitrate",
                     [](auto& in) {
                         // The 16:9 picture is fitted into a 640x352 frame shown at 4:3: its
                         // height is 352*(4/3)/(16/9) = 264, which leaves (352-264)/2 = 44 lines
                         // above and below. The pad filter carries the frame and the offset, -s
                         // the picture alone. The two spaces after black are part of the expected
                         // text.
                         SetVideo(in, ORV_VIDEO_FORMAT_JAMAICA, 640, 352, 16, 9);
                         in.videoBitrate = 0;
                         // Both bit rates must be zero. With videoBitrate alone at zero the
                         // input's rate would step in, as in VideoBitrateFromInputWhenZero. With
                         // neither there is no -b:v, and -maxrate, -minrate and -bufsize disappear
                         // too; the next row shows them at 800000.
                         in.inputVideoBitrate = 0;
                     },
                     L"-y -i \"in.mkv\" -map 0:0 -map 0:1 -ss 0.00 -r 25.000000 -vf "
                     L"pad=640:352:0:44:black  -s 640x264 -aspect 4:3 -bf 2" +
                         kExampleAudio + L" -f dvd -threads 3 \"out.mp4\""},
        TClassicCase{"JamaicaWithBitrate",
                     [](auto& in) { SetVideo(in, ORV_VIDEO_FORMAT_JAMAICA, 640, 352, 16, 9); },
                     L"-y -i \"in.mkv\" -map 0:0 -map 0:1 -ss 0.00 -r 25.000000 -vf "
                     L"pad=640:352:0:44:black  -s 640x264 -b:v 800000 -aspect 4:3 -bf 2" +
                         kExampleAudio +
                         L" -maxrate 800000 -minrate 800000 -bufsize 1835k -f dvd -threads 3 "
                         L"\"out.mp4\""},
        TClassicCase{"Msmpeg4v2Pillarbox",
                     [](auto& in) { SetVideo(in, ORV_VIDEO_FORMAT_MSMPEG4V2, 640, 360, 4, 3); },
                     L"-y -i \"in.mkv\" -map 0:0 -map 0:1 -ss 0.00 -vcodec msmpeg4v2 -r "
                     L"25.000000 -vf pad=640:360:80:0:black  -s 480x360 -b:v 800000" +
                         kExampleAudio + L" -f avi \"out.mp4\""},
        TClassicCase{"DvdLetterbox",
                     [](auto& in) { SetVideo(in, ORV_VIDEO_FORMAT_DVD, 720, 576, 40, 17); },
                     L"-y -i \"in.mkv\" -map 0:0 -map 0:1 -ss 0.00 -r 25.000000 -vf "
                     L"pad=720:576:0:70:black  -s 720x436 -b:v 800000 -aspect 16:9 -bf 2" +
                         kExampleAudio + L" -f dvd -threads 3 \"out.mp4\""},
        TClassicCase{"TwoPixelBarsAreDropped",
                     [](auto& in) { SetVideo(in, ORV_VIDEO_FORMAT_NINTENDO_DS, 100, 74, 4, 3); },
                     L"-y -i \"in.mkv\" -map 0:0 -map 0:1 -ss 0.00 -vcodec mpeg4 -r 25.000000 -s "
                     L"98x74 -b:v 800000" +
                         kExampleAudio +
                         L" -f avi -g 200 -vtag DIVX -sameq -threads 3 \"out.mp4\""},
        TClassicCase{"SameQuality", [](auto& in) { in.sameQuality = true; },
                     L"-y -i \"in.mkv\" -map 0:0 -map 0:1 -ss 0.00" + kMain31 +
                         L" -r 25.000000 -s 640x352 -b:v 1000000 -aspect 16:9" + kExampleAudio +
                         L" -sameq -aspect 640:352 -f mp4 -threads 3 \"out.mp4\""},
        TClassicCase{"AdditionalCommandLine",
                     [](auto& in) { in.additionalCommandLine = "-metadata title=\"a b\""; },
                     L"-y -i \"in.mkv\" -map 0:0 -map 0:1 -ss 0.00" + kExampleVideo +
                         kExampleAudio + L" -f mp4 -threads 3 -metadata title=\"a b\" \"out.mp4\""},
        TClassicCase{"PrePassWithVideo",
                     [](auto& in) {
                         in.inputAudioCodecId = ORV_MEDIA_CODEC_ID_QCELP;
                         // The WAV file becomes a second input behind the original, so the sound
                         // is mapped from 1:0 instead of 0:1 while the picture stays at 0:0.
                         in.prePassWavPath = "/tmp/ORV1A.tmp";
                     },
                     L"-y -i \"in.mkv\" -i \"/tmp/ORV1A.tmp\" -map 0:0 -map 1:0 -ss 0.00" +
                         kExampleVideo + kExampleAudio + L" -f mp4 -threads 3 \"out.mp4\""},
        TClassicCase{"PrePassWithoutVideo",
                     [](auto& in) {
                         in.videoFormat = ORV_VIDEO_FORMAT_UNKNOWN;
                         in.audioFormat = ORV_AUDIO_FORMAT_WAV;
                         in.inputAudioCodecId = ORV_MEDIA_CODEC_ID_PCM_S24LE;
                         // With no video wanted the WAV file is the sole input. It moves up to be
                         // input 0, hence -map 0:0, and in.mkv does not appear at all.
                         in.prePassWavPath = "/tmp/ORV1A.tmp";
                         in.outputFileName = "out.wav";
                     },
                     L"-y -i \"/tmp/ORV1A.tmp\" -map 0:0 -ss 0.00 -vn -ab 128000 -ar 44100 -ac 2 "
                     L"-f wav \"out.wav\""},
        TClassicCase{"Extended",
                     [](auto& in) {
                         // Replaces the example entirely. The file is opened twice, three sound
                         // streams are mapped, and each stream after the first adds one -newaudio
                         // behind the output name.
                         TConversionCommandInput extended = ExtendedInput();
                         in = extended;
                     },
                     L"-y -i \"in.mkv\" -i \"in.mkv\" -map 0:0 -map 0:1 -map 0:2 -map 1:1 -ss "
                     L"0.00" +
                         kHigh30 + L" -r 25.000000 -s 640x352 -b:v 800000 -aspect 16:9" +
                         kExampleAudio +
                         L" -acodec libmp3lame -ab 96000 -ar 22050 -ac 1 -acodec mp2 -ab 128k "
                         L"-ar 48000 -ac 2 -f matroska -threads 3 \"out.mkv\" -newaudio "
                         L"-newaudio"},
        TClassicCase{"ExtendedAacAndFourChannels",
                     [](auto& in) {
                         in = ExtendedInput();
                         // The source of -ac 4 in the expected text. For this additional stream
                         // AAC is written as aac -strict experimental, not as the libvo_aacenc of
                         // the main sound.
                         in.inputAudioStreams[1].options.nChannels = 4;
                         in.outputAudioStreams[1] =
                             AudioStream(2, ORV_AUDIO_FORMAT_AAC, 0, 0, 2, ORV_MEDIA_CODEC_ID_MP3);
                         // FLAC with zero settings adds no codec text, yet its -map 1:1 and its
                         // -newaudio remain, so the number of maps and -newaudio words follows the
                         // streams and not the -acodec pieces.
                         in.outputAudioStreams[2] = AudioStream(1, ORV_AUDIO_FORMAT_FLAC, 0, 0, 0);
                     },
                     L"-y -i \"in.mkv\" -i \"in.mkv\" -map 0:0 -map 0:1 -map 0:2 -map 1:1 -ss "
                     L"0.00" +
                         kHigh30 + L" -r 25.000000 -s 640x352 -b:v 800000 -aspect 16:9" +
                         kExampleAudio +
                         L" -acodec aac -strict experimental -ac 4 -ab 128k -f matroska -threads "
                         L"3 \"out.mkv\" -newaudio -newaudio"},
        TClassicCase{"ExtendedAudioOnly",
                     [](auto& in) {
                         in = ExtendedInput();
                         // The format, the stream index and the stream count are all changed, so
                         // that nothing in the input still speaks of a video stream. Only -map 0:0
                         // drops out of the maps; the three sound maps stay, unlike in
                         // NoVideoToAac, which has none.
                         in.videoFormat = ORV_VIDEO_FORMAT_UNKNOWN;
                         in.inputVideoStreamIndex = -1;
                         in.outputVideoStreamCount = 0;
                         in.outputFileName = "out.aac";
                     },
                     L"-y -i \"in.mkv\" -i \"in.mkv\" -map 0:1 -map 0:2 -map 1:1 -ss 0.00 -vn" +
                         kExampleAudio +
                         L" -acodec libmp3lame -ab 96000 -ar 22050 -ac 1 -acodec mp2 -ab 128k "
                         L"-ar 48000 -ac 2 \"out.aac\" -newaudio -newaudio"}),
    [](const testing::TestParamInfo<TClassicCase>& param) { return param.param.name; });

// The codec and container pieces of every video format, on a frame of the input's shape.
struct TFormatPieces {
    TORVVideoFormatType format;
    // Stands directly after -ss 0.00 and before -r. An empty string means the format names no
    // codec. The single space of M2TS is meant literally: it gives two spaces before -r.
    std::wstring codec;
    // Stands after -an and before the output name. Besides -f it holds whatever follows it for
    // that format, such as the -g, -vtag and -sameq of NINTENDO_DS.
    std::wstring container;
};

TEST(ClassicCommandTest, EachVideoFormatHasItsPieces) {
    const TFormatPieces table[] = {
        {ORV_VIDEO_FORMAT_MPEG4, L" -vcodec mpeg4", L" -f mp4 -threads 3"},
        {ORV_VIDEO_FORMAT_MSMPEG4V2, L" -vcodec msmpeg4v2", L" -f avi"},
        {ORV_VIDEO_FORMAT_MPEG2VIDEO, L" -vcodec mpeg2video", L" -f vob -threads 3"},
        {ORV_VIDEO_FORMAT_H263, L" -vcodec h263", L" -f 3gp"},
        {ORV_VIDEO_FORMAT_MPEG4_2, L" -vcodec mpeg4", L" -f psp -threads 3"},
        {ORV_VIDEO_FORMAT_SWF, L"", L" -f swf"},
        {ORV_VIDEO_FORMAT_FLV,
         L" -vcodec libx264 -level 30 -pix_fmt yuv420p -flags2 +bpyramid+wpred+mixed_refs+dct8x8 "
         L"-me_method umh -partitions +parti4x4+parti8x8+partp4x4+partp8x8+partb8x8 -refs 2 "
         L"-me_range 64 -trellis 2 -subq 7 -brd_scale 1 -coder 1 -qmin 10 -qmax 51 -keyint_min 25 "
         L"-qcomp 0.6 -qdiff 4",
         L" -f flv"},
        {ORV_VIDEO_FORMAT_MJPEG, L" -vcodec mjpeg -pix_fmt yuvj420p -qscale 1", L" -f image2"},
        {ORV_VIDEO_FORMAT_H264_MAIN, kMain31, L" -f mp4 -threads 3"},
        {ORV_VIDEO_FORMAT_H264_BASELINE,
         L" -vcodec libx264 -vprofile baseline -level 20 -pix_fmt yuv420p -refs 1 -me_method hex "
         L"-me_range 16 -qmin 10 -qmax 51 -keyint_min 25 -qcomp 0.6 -qdiff 4",
         L" -f mp4 -threads 3"},
        {ORV_VIDEO_FORMAT_H264_HIGH,
         L" -vcodec libx264 -vprofile high -level 31 -pix_fmt yuv420p -flags2 "
         L"+bpyramid+wpred+mixed_refs+dct8x8 -me_method umh -partitions "
         L"+parti4x4+parti8x8+partp4x4+partp8x8+partb8x8 -refs 3 -bf 6 -directpred 3 -subq 7 "
         L"-trellis 2 -me_range 16 -qmin 10 -qmax 51 -keyint_min 25 -qcomp 0.6 -qdiff 4",
         L" -f mp4 -threads 3"},
        {ORV_VIDEO_FORMAT_H264_PSP_HARD,
         L" -vcodec libx264 -level 21 -vprofile main -pix_fmt yuv420p -flags2 "
         L"-bpyramid+wpred+mixed_refs+dct8x8 -me_method umh -partitions "
         L"+parti4x4+parti8x8+partp4x4+partp8x8+partb8x8 -refs 2 -bf 3 -me_range 64 -trellis 2 "
         L"-subq 7 -brd_scale 1 -coder 1 -qmin 10 -qmax 51 -keyint_min 25 -qcomp 0.6 -qdiff 4",
         L" -f mp4 -threads 3"},
        {ORV_VIDEO_FORMAT_H264_PSP_LITE,
         L" -vcodec libx264 -level 13 -vprofile baseline -pix_fmt yuv420p -refs 1 -coder 0 -bf 0 "
         L"-me_range 16 -qmin 10 -qmax 51 -keyint_min 25 -qcomp 0.6 -qdiff 4",
         L" -f mp4 -threads 3"},
        {ORV_VIDEO_FORMAT_AVI_FOR_WII, L" -vcodec mjpeg", L" -f avi"},
        {ORV_VIDEO_FORMAT_NINTENDO_DS, L" -vcodec mpeg4",
         L" -f avi -g 200 -vtag DIVX -sameq -threads 3"},
        {ORV_VIDEO_FORMAT_MOV, L" -vcodec mpeg4", L" -f mov -threads 3"},
        {ORV_VIDEO_FORMAT_WEBM, L"", L" -f webm -threads 3"},
        {ORV_VIDEO_FORMAT_WMV, L" -vcodec wmv2", L" -f asf"},
        {ORV_VIDEO_FORMAT_MKV, kHigh30, L" -f matroska -threads 3"},
        {ORV_VIDEO_FORMAT_M2TS, L" ", L" -f mpegts -threads 3"},
        {ORV_VIDEO_FORMAT_DVD, L"", L" -f dvd -threads 3"},
    };
    for (const TFormatPieces& row : table) {
        TConversionCommandInput in = ExampleInput();
        // The format must be set before the command is built and passed again to ComputeGeometry,
        // so that both describe the same row.
        in.videoFormat = row.format;
        // A frame whose shape is the input's, so that no bars come between the pieces.
        in.geometry = ComputeGeometry(row.format, 640, 480, 4, 3);
        // Leaves just -an between the video and container pieces, and removes the -map pair.
        in.audioFormat = ORV_AUDIO_FORMAT_UNKNOWN;
        // Whether -aspect and -bf 2 are expected is read from the computed geometry. This test
        // thus checks that the flags are written in the right place, not which formats set them;
        // the Jamaica and DVD rows above pin that down for their formats.
        const TGeometry& g = in.geometry;
        const std::wstring aspect = g.emitAspect ? L" -aspect 4:3" : L"";
        const std::wstring bFrames = g.bFrames ? L" -bf 2" : L"";
        // MJPEG is the one row without -b:v. NINTENDO_DS keeps it even though its container piece
        // has -sameq.
        const std::wstring bitrate =
            row.format == ORV_VIDEO_FORMAT_MJPEG ? L"" : std::wstring(L" -b:v 800000");
        EXPECT_EQ(ClassicText(BuildConversionCommand(in)),
                  L"-y -i \"in.mkv\" -ss 0.00" + row.codec + L" -r 25.000000 -s 640x480" + bitrate +
                      aspect + bFrames + L" -an" + row.container + L" \"out.mp4\"")
            << "format " << row.format;
    }
}

// The audio pieces of every audio format, and the container when the video has none.
struct TAudioPieces {
    TORVAudioFormatType format;
    // Stands after -vn and before -ab. Where it is empty, the codec is either left unnamed or, for
    // OGG, named in the container piece after the channels.
    std::wstring codec;
    // Applies when there is no video; with video the container follows the video format, which is
    // why AAC has no -f here but the example ends in -f mp4. An empty string leaves -f out.
    std::wstring container;
};

TEST(ClassicCommandTest, EachAudioFormatHasItsPieces) {
    const TAudioPieces table[] = {
        {ORV_AUDIO_FORMAT_AAC, L" -acodec libvo_aacenc", L""},
        {ORV_AUDIO_FORMAT_AAC_2, L" -acodec libvo_aacenc", L""},
        {ORV_AUDIO_FORMAT_M4A, L" -acodec libvo_aacenc", L" -f ipod"},
        {ORV_AUDIO_FORMAT_MP3, L" -acodec libmp3lame", L" -f mp3"},
        {ORV_AUDIO_FORMAT_MP2, L" -acodec mp2", L""},
        {ORV_AUDIO_FORMAT_AMR_NB, L" -acodec libopencore_amrnb", L""},
        {ORV_AUDIO_FORMAT_WMAV2, L" -acodec wmav2", L" -f asf"},
        {ORV_AUDIO_FORMAT_PCM_S16LE, L" -acodec pcm_s16le", L""},
        {ORV_AUDIO_FORMAT_PCM_S32LE, L" -acodec pcm_s32le", L""},
        {ORV_AUDIO_FORMAT_PCM_U8, L" -acodec pcm_u8", L""},
        {ORV_AUDIO_FORMAT_VORBIS, L" -acodec vorbis", L""},
        {ORV_AUDIO_FORMAT_OGG, L"", L" -f ogg -acodec libvorbis"},
        {ORV_AUDIO_FORMAT_WAV, L"", L" -f wav"},
        {ORV_AUDIO_FORMAT_MP4, L"", L" -f mp4 -strict experimental"},
        {ORV_AUDIO_FORMAT_FLAC, L"", L" -f flac"},
        {ORV_AUDIO_FORMAT_APE, L"", L""},
        {ORV_AUDIO_FORMAT_AC3, L"", L""},
    };
    for (const TAudioPieces& row : table) {
        TConversionCommandInput in = ExampleInput();
        // Takes the video's container out of play, so that the text ends in the sound format's own
        // piece.
        in.videoFormat = ORV_VIDEO_FORMAT_UNKNOWN;
        in.audioFormat = row.format;
        EXPECT_EQ(ClassicText(BuildConversionCommand(in)),
                  L"-y -i \"in.mkv\" -ss 0.00 -vn" + row.codec + L" -ab 128000 -ar 44100 -ac 2" +
                      row.container + L" \"out.mp4\"")
            << "format " << row.format;
    }
}

// The command reports the bit rate it settled on, which can differ from the one asked for. A
// request of 0 gives the input's 1000000, and sameQuality gives that figure even over a request of
// 800000. MJPEG reports 0, in line with its missing -b:v, and without a video format the request
// of 700000 comes back unchanged.
TEST(ClassicCommandTest, BitrateIsWrittenBack) {
    struct TCase {
        TORVVideoFormatType format;
        int bitrate;
        bool sameQuality;
        int writtenBack;
    };
    for (const TCase& c :
         {TCase{ORV_VIDEO_FORMAT_H264_MAIN, 800000, false, 800000},
          TCase{ORV_VIDEO_FORMAT_H264_MAIN, 0, false, 1000000},
          TCase{ORV_VIDEO_FORMAT_H264_MAIN, 800000, true, 1000000},
          TCase{ORV_VIDEO_FORMAT_MJPEG, 800000, false, 0}, TCase{ORV_VIDEO_FORMAT_RAW, 0, true, 0},
          TCase{ORV_VIDEO_FORMAT_UNKNOWN, 700000, true, 700000}}) {
        // The geometry stays the example's while the format changes, which is enough here because
        // only the reported bit rate is compared.
        TConversionCommandInput in = ExampleInput();
        in.videoFormat = c.format;
        in.videoBitrate = c.bitrate;
        in.sameQuality = c.sameQuality;
        EXPECT_EQ(BuildConversionCommand(in).outputVideoBitrate, c.writtenBack)
            << "format " << c.format << " bitrate " << c.bitrate;
    }
}

// Checks the form in which arguments are passed one by one, without a shell: a name with spaces
// must be a single element and carry no quotes.
TEST(ClassicCommandTest, VectorKeepsEachNameWhole) {
    TConversionCommandInput in = ExampleInput();
    // Has both a space and a letter outside ASCII, so the check covers splitting and the
    // conversion to wide characters.
    in.inputFileName = "my clip \u00e9.mkv";
    in.outputFileName = "out dir/result file.mp4";
    // The quotes group the words and are then removed: this yields the two elements -metadata and
    // title=a b.
    in.additionalCommandLine = "-metadata title=\"a b\"";
    const TConversionCommand command = BuildConversionCommand(in);
    const std::vector<std::wstring> args = ClassicArguments(command);
    // Stops the test before the fixed indexes below, which would read past the end of a shorter
    // vector.
    ASSERT_GE(args.size(), 4u);
    EXPECT_EQ(args[0], L"-y");
    EXPECT_EQ(args[1], L"-i");
    EXPECT_EQ(args[2], L"my clip \u00e9.mkv");
    EXPECT_EQ(args.back(), L"out dir/result file.mp4");
    // The additional arguments come last before the output name, so their final element is the
    // second from the end.
    EXPECT_EQ(args[args.size() - 2], L"title=a b");
    // Joining the vector gives the text again, apart from the quotes around the names.
    std::wstring joined;
    for (const std::wstring& arg : args) joined += (joined.empty() ? L"" : L" ") + arg;
    std::wstring unquoted = ClassicText(command);
    // Removes the quotes inside the additional arguments too, just as the vector has lost them.
    // The comparison therefore covers the order and content of the arguments, not where the text
    // puts its quotes.
    std::erase(unquoted, L'"');
    EXPECT_EQ(joined, unquoted);
}

// With several sound streams the output name is not the last argument: one -newaudio follows it
// for each stream after the first. Code that looks for the name at the end of the vector would
// find -newaudio instead.
TEST(ClassicCommandTest, ExtendedVectorEndsWithNewAudio) {
    const std::vector<std::wstring> args =
        ClassicArguments(BuildConversionCommand(ExtendedInput()));
    ASSERT_GE(args.size(), 3u);
    EXPECT_EQ(args[args.size() - 3], L"out.mkv");
    EXPECT_EQ(args[args.size() - 2], L"-newaudio");
    EXPECT_EQ(args.back(), L"-newaudio");
}

// The old tool reads a name with a protocol's shape as that protocol: such names are files to it
// only with "file:" in front; every other name keeps the old text.
TEST(ClassicCommandTest, NamesOfAProtocolsShapeAreFiles) {
    // The rows mark the edges of the rule. A single letter before the colon is a drive and stays
    // as it is, with or without a backslash after it. A slash or backslash before the colon makes
    // the name a path. Commas before the colon, as in the subfile row, do not prevent the prefix.
    // A leading dash changes nothing.
    const struct {
        const char* name;
        const wchar_t* argument;
    } cases[] = {
        {"tcp:127.0.0.1:9", L"file:tcp:127.0.0.1:9"},
        {"http://127.0.0.1:9/x", L"file:http://127.0.0.1:9/x"},
        {"concat:a.mp4", L"file:concat:a.mp4"},
        {"subfile,,start,0,end,0,,:a.mp4", L"file:subfile,,start,0,end,0,,:a.mp4"},
        {"pipe:0", L"file:pipe:0"},
        {"C:\\in clip.avi", L"C:\\in clip.avi"},
        {"c:out.flv", L"c:out.flv"},
        {"/media/a:b.mp4", L"/media/a:b.mp4"},
        {"dir\\a:b.mp4", L"dir\\a:b.mp4"},
        {"-odd.mp4", L"-odd.mp4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TConversionCommandInput in = ExampleInput();
        // The same name serves as input and output, so one command shows that both ends get the
        // same treatment. The input stands at index 2, after -y and -i, and the output is last
        // because the example has no additional sound streams.
        in.inputFileName = c.name;
        in.outputFileName = c.name;
        const std::vector<std::wstring> args = ClassicArguments(BuildConversionCommand(in));
        ASSERT_GE(args.size(), 3u);
        EXPECT_EQ(args[2], c.argument);
        EXPECT_EQ(args.back(), c.argument);
        // The text form must show the same prefix, placed inside the quotes together with the
        // name.
        EXPECT_NE(
            ClassicText(BuildConversionCommand(in)).find(L"\"" + std::wstring(c.argument) + L"\""),
            std::wstring::npos);
    }
}

}  // namespace
}  // namespace conversion
