// The current dialect's rendering rules that a real run alone would not pin down.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "conversion/command_inputs.h"
#include "conversion/command_line.h"
#include "support/tool_arguments.h"

namespace conversion {
namespace {

using conversion_test::ExampleInput;
using conversion_test::ExtendedInput;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

using Args = std::vector<std::wstring>;

// Puts a bar before each argument and one after the last, so {"-y", "-i"} becomes "|-y|-i|" and an
// empty list becomes "|". A search for "|-s|" then matches a whole argument and not the start of
// "-ss". The bars mark boundaries reliably as long as no argument holds a bar itself.
std::wstring Joined(const Args& args) {
    std::wstring text;
    for (const std::wstring& arg : args) text += L"|" + arg;
    return text + L"|";
}

// An input as the joined arguments name it: the read restriction, "-i" and the file's name.
std::wstring InputPiece(const std::wstring& name) {
    const std::wstring joined = Joined(tool_arguments::RestrictedInputs({L"-i", name}));
    // Takes off the outer bars, "|a|b|" giving "a|b", because the callers write their own bars
    // around the piece and doubled ones would never match.
    return joined.substr(1, joined.size() - 2);
}

// Builds the command and renders it for the current dialect in one go. The tests that look for a
// run of neighbouring arguments go through here; those that need the exact list call
// CurrentArguments directly.
std::wstring CurrentJoined(const TConversionCommandInput& in) {
    return Joined(CurrentArguments(BuildConversionCommand(in)));
}

// Compares the whole list, so an added, lost or moved argument fails here even where the other
// tests, which search for pieces, would not notice. The expected list goes through
// RestrictedInputs too, which fills in what surrounds "-i"; the output name carries its "file:"
// prefix written out.
TEST(CurrentCommandTest, ExampleConversion) {
    EXPECT_EQ(CurrentArguments(BuildConversionCommand(ExampleInput())),
              tool_arguments::RestrictedInputs(
                  Args{L"-y",
                       L"-i",
                       L"in.mkv",
                       L"-map",
                       L"0:0",
                       L"-map",
                       L"0:1",
                       L"-ss",
                       L"0.00",
                       L"-c:v",
                       L"libx264",
                       L"-profile:v",
                       L"main",
                       L"-level",
                       L"3.1",
                       L"-pix_fmt",
                       L"yuv420p",
                       L"-x264-params",
                       L"b-pyramid=normal:weightb=1:mixed-refs=1:me=umh:partitions=i4x4,"
                       L"i8x8,p4x4,p8x8,b8x8:ref=2:trellis=2:subme=7:merange=16:qpmin=10:qpmax=51:"
                       L"min-keyint=25:qcomp=0.6",
                       L"-r",
                       L"25.000000",
                       L"-s",
                       L"640x352",
                       L"-b:v",
                       L"800000",
                       L"-aspect",
                       L"16:9",
                       L"-c:a",
                       L"aac",
                       L"-b:a",
                       L"128000",
                       L"-ar",
                       L"44100",
                       L"-ac",
                       L"2",
                       L"-f",
                       L"mp4",
                       L"-movflags",
                       L"+faststart",
                       L"-threads",
                       L"3",
                       L"file:out.mp4"}));
}

TEST(CurrentCommandTest, X264PiecesCarryEverySetting) {
    struct TCase {
        EX264Preset preset;
        Args expected;
    };
    // The comparison is exact, so order counts: kLevel21 and kLevel13 put "-level" before
    // "-profile:v", the other two after it. Everything following "-x264-params" is a single
    // argument with colons between the settings. It is spread over adjacent literals that the
    // compiler joins, so a comma added between them would split it into two arguments.
    const TCase table[] = {
        {EX264Preset::kLevel21,
         {L"-c:v", L"libx264", L"-level", L"2.1", L"-profile:v", L"main", L"-pix_fmt", L"yuv420p",
          L"-x264-params",
          L"b-pyramid=none:weightb=1:mixed-refs=1:me=umh:partitions=i4x4,i8x8,p4x4,p8x8,"
          L"b8x8:ref=2:bframes=3:merange=64:trellis=2:subme=7:cabac=1:qpmin=10:qpmax=51:"
          L"min-keyint=25:qcomp=0.6:qpstep=4"}},
        {EX264Preset::kLevel13,
         {L"-c:v", L"libx264", L"-level", L"1.3", L"-profile:v", L"baseline", L"-pix_fmt",
          L"yuv420p", L"-x264-params",
          L"ref=1:cabac=0:bframes=0:merange=16:qpmin=10:qpmax=51:min-keyint=25:qcomp=0.6:"
          L"qpstep=4"}},
        {EX264Preset::kHigh30,
         {L"-c:v", L"libx264", L"-profile:v", L"high", L"-level", L"3.0", L"-pix_fmt", L"yuv420p",
          L"-x264-params",
          L"b-pyramid=normal:weightb=1:mixed-refs=1:8x8dct=1:me=umh:partitions=i4x4,i8x8,p4x4,"
          L"p8x8,b8x8:ref=3:bframes=6:direct=auto:subme=7:trellis=2:merange=16:qpmin=10:"
          L"qpmax=51:min-keyint=25:qcomp=0.6:qpstep=4"}},
        {EX264Preset::kBaseline20,
         {L"-c:v", L"libx264", L"-profile:v", L"baseline", L"-level", L"2.0", L"-pix_fmt",
          L"yuv420p", L"-x264-params",
          L"ref=1:me=hex:merange=16:qpmin=10:qpmax=51:min-keyint=25:qcomp=0.6:qpstep=4"}},
    };
    // The cast makes a failure message show the preset's number.
    for (const TCase& c : table)
        EXPECT_EQ(CurrentX264Arguments(c.preset), c.expected) << static_cast<int>(c.preset);
}

TEST(CurrentCommandTest, UnknownClassicOptionsPassThrough) {
    // "-crf 20" has no translation and is kept with its value, "-vcodec" is renamed, and
    // "-directpred 1" moves into the x264 parameters as direct=spatial. Passing through applies to
    // options, not to flags: the unknown "+foo" inside "-flags2" leaves no trace, not even an
    // empty setting.
    EXPECT_EQ(TranslateClassicX264Options(L" -vcodec libx264 -crf 20 -directpred 1 -flags2 +foo"),
              (Args{L"-c:v", L"libx264", L"-crf", L"20", L"-x264-params", L"direct=spatial"}));
    // The value starts with a dash and must still be read as the value of "-partitions", not as
    // the next option. It takes a partition type away where none was added, so the result is
    // "none".
    EXPECT_EQ(TranslateClassicX264Options(L" -partitions -parti4x4"),
              (Args{L"-x264-params", L"partitions=none"}));
    // What a baseline profile rules out is left out; what it allows stays.
    EXPECT_EQ(TranslateClassicX264Options(L" -vprofile baseline -coder 1 -bf 2 -flags2 "
                                          L"+bpyramid+wpred+dct8x8+mixed_refs -refs 2"),
              (Args{L"-profile:v", L"baseline", L"-x264-params", L"mixed-refs=1:ref=2"}));
    // The counterpart of the baseline case: the same dct8x8 flag survives under the high profile,
    // so leaving it out depends on the profile and not on the flag.
    EXPECT_EQ(TranslateClassicX264Options(L" -vprofile high -flags2 +dct8x8"),
              (Args{L"-profile:v", L"high", L"-x264-params", L"8x8dct=1"}));
}

TEST(CurrentCommandTest, BarsScaleThePictureBeforePadding) {
    TConversionCommandInput in = ExampleInput();
    in.videoFormat = ORV_VIDEO_FORMAT_DVD;
    // A 40:17 picture inside a 16:9 frame of 720x576 needs 576 * (16/9) / (40/17) = 435.2 lines,
    // which becomes the even height 436. The remaining 140 lines are split into 70 above and 70
    // below, hence the offset 0:70 in the pad filter.
    in.geometry = ComputeGeometry(in.videoFormat, 720, 576, 40, 17);
    const std::wstring args = CurrentJoined(in);
    EXPECT_THAT(args, HasSubstr(L"|-vf|scale=720:436,pad=720:576:0:70:black|-b:v|800000|"
                                L"-aspect|16:9|-bf|2|"));
    // The filter chain already ends at 720x576, so the size is not given a second time.
    EXPECT_THAT(args, Not(HasSubstr(L"|-s|")));
}

// ffmpeg applies "-ss" and "-t" to whatever file name follows them. Placed after the maps they
// belong to the output, where frames are decoded and dropped up to the exact start; placed before
// "-i" they would seek in the input.
TEST(CurrentCommandTest, IntervalIsAnOutputOption) {
    TConversionCommandInput in = ExampleInput();
    in.startOffset = 1.5;
    // This is a length and not an end time: the cut runs from 1.50 to 3.75 seconds. Both values
    // are written with two decimals.
    in.intervalDuration = 2.25;
    EXPECT_THAT(CurrentJoined(in), HasSubstr(L"|-map|0:1|-ss|1.50|-t|2.25|-c:v|"));
}

TEST(CurrentCommandTest, ExtendedStreamsAreMappedWithPerStreamOptions) {
    const std::wstring args = CurrentJoined(ExtendedInput());
    // Input stream 1 feeds two output streams. Its second use is mapped from a second opening of
    // the same file, as 1:1, which is why the input piece appears twice.
    EXPECT_THAT(args, HasSubstr(L"|" + InputPiece(L"in.mkv") + L"|" + InputPiece(L"in.mkv") +
                                L"|-map|0:0|-map|0:1|-map|0:2|-map|1:1|"));
    // The number in "-c:a:1" counts the output's audio streams from zero and is not the input's
    // stream index: input stream 2 is output stream a:1 here. The MP2 entry has a bit rate of 0,
    // which turns into 128k instead of being written as zero.
    EXPECT_THAT(args, HasSubstr(L"|-c:a:0|aac|-b:a:0|128000|-ar:a:0|44100|-ac:a:0|2|"
                                L"-c:a:1|libmp3lame|-b:a:1|96000|-ar:a:1|22050|-ac:a:1|1|"
                                L"-c:a:2|mp2|-b:a:2|128k|-ar:a:2|48000|-ac:a:2|2|"));
    EXPECT_THAT(args, Not(HasSubstr(L"newaudio")));
    // The piece is 14 characters long with its two bars, so this checks that the output name is
    // the last argument.
    EXPECT_EQ(args.substr(args.size() - 14), L"|file:out.mkv|");
}

TEST(CurrentCommandTest, SameQualityIsConstantQuality) {
    struct TCase {
        TORVVideoFormatType format;
        std::wstring expected;
    };
    // H.264 and WebM express constant quality as "-crf 18", the other formats here as "-q:v 2".
    // The pieces run on into the neighbouring options, so they also fix where the quality option
    // stands.
    const TCase table[] = {
        {ORV_VIDEO_FORMAT_H264_MAIN,
         L"|-aspect|16:9|-c:a|aac|-b:a|128000|-ar|44100|-ac|2|-crf|18|-f|"},
        {ORV_VIDEO_FORMAT_MPEG4, L"|-ac|2|-q:v|2|-f|mp4|"},
        {ORV_VIDEO_FORMAT_WEBM, L"|-ac|2|-crf|18|-f|webm|"},
        // Nothing announced: the frame's own shape, bars included.
        {ORV_VIDEO_FORMAT_MSMPEG4V2, L"|-ac|2|-q:v|2|-aspect|640:360|-f|avi|"},
        // The Nintendo DS container asks for it as well; it is written once.
        {ORV_VIDEO_FORMAT_NINTENDO_DS,
         L"|-ac|2|-q:v|2|-aspect|640:360|-f|avi|-g|200|-tag:v|DIVX|-threads|3|"},
    };
    for (const TCase& c : table) {
        TConversionCommandInput in = ExampleInput();
        in.videoFormat = c.format;
        // A 4:3 picture in a 640x360 frame gets bars at the sides, which the aspect rows rely on.
        // The H.264 row goes back to the example's 16:9 geometry, since its expected text holds
        // 16:9.
        in.geometry = ComputeGeometry(c.format, 640, 360, 4, 3);
        if (c.format == ORV_VIDEO_FORMAT_H264_MAIN)
            in.geometry = ComputeGeometry(c.format, 640, 352, 16, 9);
        in.sameQuality = true;
        const std::wstring args = CurrentJoined(in);
        EXPECT_THAT(args, HasSubstr(c.expected)) << c.format;
        EXPECT_THAT(args, Not(HasSubstr(L"sameq"))) << c.format;
        // The rate is the input's 1,000,000 and not the requested 800,000: asking for the same
        // quality replaces the bit rate setting as well.
        EXPECT_THAT(args, HasSubstr(L"|-b:v|1000000|")) << c.format;
    }
}

TEST(CurrentCommandTest, ClassicOnlyPiecesAreTranslated) {
    struct TCase {
        const char* name;
        TORVVideoFormatType video;
        TORVAudioFormatType audio;
        std::wstring present;
        std::wstring absent;
    };
    // An absent text with bars excludes one whole argument: "|vorbis|" does not match inside
    // "libvorbis". One without bars, such as "strict", excludes the text anywhere in the command.
    // The output is called out.mp4 in every row, so a piece like "-f avi" shows that the container
    // follows the format and not the file extension.
    const TCase table[] = {
        {"NintendoDsTag", ORV_VIDEO_FORMAT_NINTENDO_DS, ORV_AUDIO_FORMAT_MP3,
         L"|-f|avi|-g|200|-tag:v|DIVX|-q:v|2|-threads|3|", L"vtag"},
        {"MjpegStill", ORV_VIDEO_FORMAT_MJPEG, ORV_AUDIO_FORMAT_UNKNOWN,
         L"|-c:v|mjpeg|-pix_fmt|yuvj420p|-q:v|1|", L"qscale"},
        // A Motion-JPEG video, every frame: the current picture muxer keeps one picture.
        {"MjpegIsAviVideo", ORV_VIDEO_FORMAT_MJPEG, ORV_AUDIO_FORMAT_UNKNOWN,
         L"|-f|avi|file:out.mp4|", L"image2"},
        {"MjpegHasNoBitrate", ORV_VIDEO_FORMAT_MJPEG, ORV_AUDIO_FORMAT_UNKNOWN, L"|-an|",
         L"|-b:v|"},
        {"VorbisIsLibvorbis", ORV_VIDEO_FORMAT_WEBM, ORV_AUDIO_FORMAT_VORBIS, L"|-c:a|libvorbis|",
         L"|vorbis|"},
        {"OggIsLibvorbis", ORV_VIDEO_FORMAT_UNKNOWN, ORV_AUDIO_FORMAT_OGG,
         L"|-c:a|libvorbis|-b:a|128000|-ar|44100|-ac|2|-f|ogg|file:out.mp4|", L"strict"},
        {"Mp4AudioNeedsNoStrict", ORV_VIDEO_FORMAT_UNKNOWN, ORV_AUDIO_FORMAT_MP4, L"|-f|mp4|",
         L"strict"},
        {"JamaicaRates", ORV_VIDEO_FORMAT_JAMAICA, ORV_AUDIO_FORMAT_MP2,
         L"|-maxrate|800000|-minrate|800000|-bufsize|1835k|-f|dvd|-threads|3|", L"|-ab|"},
        {"M2tsHasNoCodec", ORV_VIDEO_FORMAT_M2TS, ORV_AUDIO_FORMAT_MP2, L"|-ss|0.00|-r|", L"-c:v"},
        {"BrdScaleDropped", ORV_VIDEO_FORMAT_H264_PSP_HARD, ORV_AUDIO_FORMAT_AAC,
         L"|-profile:v|main|", L"brd"},
    };
    for (const TCase& c : table) {
        TConversionCommandInput in = ExampleInput();
        in.videoFormat = c.video;
        in.audioFormat = c.audio;
        // The geometry depends on the video format, and ExampleInput computed it for H.264 Main,
        // so it has to be computed again after the format changes.
        in.geometry = ComputeGeometry(c.video, 640, 352, 16, 9);
        const std::wstring args = CurrentJoined(in);
        EXPECT_THAT(args, HasSubstr(c.present)) << c.name;
        EXPECT_THAT(args, Not(HasSubstr(c.absent))) << c.name;
    }
}

TEST(CurrentCommandTest, CopyAndSameAsInput) {
    TConversionCommandInput in = ExampleInput();
    in.videoFormat = ORV_VIDEO_FORMAT_SAME_AS_INPUT;
    in.audioFormat = ORV_AUDIO_FORMAT_RAW;
    // The input's bit rate as it is, and the first name of a demuxer's name list.
    EXPECT_THAT(CurrentJoined(in),
                HasSubstr(L"|-c:v|h264|-b:v|1000000|-c:a|copy|-f|matroska|file:out.mp4|"));
    // The roles are swapped on the same input object. The video is now copied and has no bit rate,
    // while the audio is encoded with the input's codec at the input's 96,000 bits/s, not the
    // example's 128,000.
    in.videoFormat = ORV_VIDEO_FORMAT_RAW;
    in.audioFormat = ORV_AUDIO_FORMAT_SAME_AS_INPUT;
    // The demuxer's name is not always the muxer's: an "mpeg" input with MPEG-2 video is written
    // with "-f vob".
    in.inputContainerName = "mpeg";
    in.inputVideoCodecId = ORV_MEDIA_CODEC_ID_MPEG2VIDEO;
    EXPECT_THAT(CurrentJoined(in),
                HasSubstr(L"|-c:v|copy|-c:a|aac|-b:a|96000|-f|vob|file:out.mp4|"));
}

TEST(CurrentCommandTest, StreamCopiesAreNotCutBetweenKeyFrames) {
    struct TCase {
        const char* name;
        TORVVideoFormatType video;
        TORVAudioFormatType audio;
        double start;
        std::wstring present;
        std::wstring absent;
    };
    // A copied stream can't be decoded and cut at an exact frame, so one copied stream is enough
    // to change the handling for the whole command: the second row encodes its video and still
    // gets no "-ss".
    const TCase table[] = {
        // From the start: no seek at all, every frame before the first key frame is kept.
        {"CopyFromTheStart", ORV_VIDEO_FORMAT_RAW, ORV_AUDIO_FORMAT_RAW, 0.0,
         L"|-map|0:1|-c:v|copy|-c:a|copy|", L"|-ss|"},
        {"AudioCopyFromTheStart", ORV_VIDEO_FORMAT_H264_MAIN, ORV_AUDIO_FORMAT_RAW, 0.0,
         L"|-map|0:1|-c:v|libx264|", L"|-ss|"},
        // Later: the input is seeked, the output is not cut.
        {"CopyFromLater", ORV_VIDEO_FORMAT_RAW, ORV_AUDIO_FORMAT_RAW, 1.5,
         L"|-y|-ss|1.50|" + InputPiece(L"in.mkv") + L"|-map|0:0|-map|0:1|-c:v|copy|",
         L"|-map|0:1|-ss|"},
        // Encodes keep the output option, which is exact for them.
        {"EncodeFromTheStart", ORV_VIDEO_FORMAT_H264_MAIN, ORV_AUDIO_FORMAT_AAC, 0.0,
         L"|-map|0:1|-ss|0.00|-c:v|", L"|-ss|0.00|-i|"},
    };
    for (const TCase& c : table) {
        TConversionCommandInput in = ExampleInput();
        in.videoFormat = c.video;
        in.audioFormat = c.audio;
        in.startOffset = c.start;
        const std::wstring args = CurrentJoined(in);
        EXPECT_THAT(args, HasSubstr(c.present)) << c.name;
        EXPECT_THAT(args, Not(HasSubstr(c.absent))) << c.name;
    }
}

// In ffmpeg an input's "-ss" covers just the next "-i". The file is opened twice here, so the seek
// is repeated; without the second one, the audio mapped from 1:1 would start two seconds earlier
// than the rest. Making one of the three audio streams a copy is enough to move the seek to the
// inputs.
TEST(CurrentCommandTest, ExtendedCopiesSeekEveryInput) {
    TConversionCommandInput in = ExtendedInput();
    in.outputAudioStreams[1].options.nFormatType = ORV_AUDIO_FORMAT_RAW;
    in.startOffset = 2.0;
    EXPECT_THAT(CurrentJoined(in), HasSubstr(L"|-y|-ss|2.00|" + InputPiece(L"in.mkv") +
                                             L"|-ss|2.00|" + InputPiece(L"in.mkv") + L"|-map|"));
}

TEST(CurrentCommandTest, TheCatalogueCodecIsNamed) {
    struct TCase {
        const char* name;
        TORVVideoFormatType video;
        TORVAudioFormatType audio;
        std::wstring present;
    };
    // Beside a video format, an audio format that names a container must still lead to a codec:
    // OGG gives libvorbis, WAV gives pcm_s16le and MP4 gives aac.
    const TCase table[] = {
        {"WebmIsVp8In420", ORV_VIDEO_FORMAT_WEBM, ORV_AUDIO_FORMAT_VORBIS,
         L"|-c:v|libvpx|-pix_fmt|yuv420p|-r|"},
        {"Ac3InDvd", ORV_VIDEO_FORMAT_DVD, ORV_AUDIO_FORMAT_AC3, L"|-c:a|ac3|-b:a|128000|"},
        {"Ac3InMp4", ORV_VIDEO_FORMAT_MPEG4, ORV_AUDIO_FORMAT_AC3, L"|-c:a|ac3|"},
        {"Ac3InMatroska", ORV_VIDEO_FORMAT_MKV, ORV_AUDIO_FORMAT_AC3, L"|-c:a|ac3|"},
        {"FlacInMatroska", ORV_VIDEO_FORMAT_MKV, ORV_AUDIO_FORMAT_FLAC, L"|-c:a|flac|"},
        {"OggInMatroska", ORV_VIDEO_FORMAT_MKV, ORV_AUDIO_FORMAT_OGG, L"|-c:a|libvorbis|"},
        {"WavInAvi", ORV_VIDEO_FORMAT_MSMPEG4V2, ORV_AUDIO_FORMAT_WAV, L"|-c:a|pcm_s16le|"},
        {"Mp4AudioIsAac", ORV_VIDEO_FORMAT_MOV, ORV_AUDIO_FORMAT_MP4, L"|-c:a|aac|"},
    };
    for (const TCase& c : table) {
        TConversionCommandInput in = ExampleInput();
        in.videoFormat = c.video;
        in.audioFormat = c.audio;
        in.geometry = ComputeGeometry(c.video, 640, 352, 16, 9);
        EXPECT_THAT(CurrentJoined(in), HasSubstr(c.present)) << c.name;
    }
}

TEST(CurrentCommandTest, TheMp4FamilyPutsTheIndexFirst) {
    struct TCase {
        TORVVideoFormatType video;
        TORVAudioFormatType audio;
        bool indexFirst;
    };
    // With an unknown video format the result is audio alone, and the audio format decides. The
    // output name stays out.mp4 throughout, so the false rows also show that the extension has no
    // say.
    const TCase table[] = {
        {ORV_VIDEO_FORMAT_H264_MAIN, ORV_AUDIO_FORMAT_AAC, true},
        {ORV_VIDEO_FORMAT_MPEG4_2, ORV_AUDIO_FORMAT_AAC, true},
        {ORV_VIDEO_FORMAT_MOV, ORV_AUDIO_FORMAT_AAC, true},
        {ORV_VIDEO_FORMAT_H263, ORV_AUDIO_FORMAT_AAC, true},
        {ORV_VIDEO_FORMAT_UNKNOWN, ORV_AUDIO_FORMAT_M4A, true},
        {ORV_VIDEO_FORMAT_UNKNOWN, ORV_AUDIO_FORMAT_MP4, true},
        {ORV_VIDEO_FORMAT_MKV, ORV_AUDIO_FORMAT_AAC, false},
        {ORV_VIDEO_FORMAT_MSMPEG4V2, ORV_AUDIO_FORMAT_MP3, false},
        {ORV_VIDEO_FORMAT_UNKNOWN, ORV_AUDIO_FORMAT_MP3, false},
    };
    for (const TCase& c : table) {
        TConversionCommandInput in = ExampleInput();
        in.videoFormat = c.video;
        in.audioFormat = c.audio;
        in.geometry = ComputeGeometry(c.video, 640, 352, 16, 9);
        const std::wstring args = CurrentJoined(in);
        // Comparing the search result with the flag checks both directions, so the option must be
        // missing where indexFirst is false.
        EXPECT_EQ(args.find(L"|-movflags|+faststart|") != std::wstring::npos, c.indexFirst)
            << c.video << " " << c.audio;
    }
}

TEST(CurrentCommandTest, EveryNameIsAFileReadThroughTheFileProtocolAlone) {
    // Without a prefix, ffmpeg would take a leading dash for an option and text before a colon, as
    // in "a:b.mp4" or "pipe:0", for a protocol. Behind "file:" each of these is a plain name, and
    // the space in the last two must not split it.
    const std::string names[] = {
        "-out.mp4",        "a:b.mp4",      "/tmp/a:b.mp4", "/tmp/-x.mp4",     "http://host/x.mp4",
        "tcp:127.0.0.1:9", "concat:a.mp4", "pipe:0",       "C:\\in clip.avi", "plain name.mp4"};
    for (const std::string& name : names) {
        TConversionCommandInput in = ExampleInput();
        in.inputFileName = name;
        in.outputFileName = name;
        const Args args = CurrentArguments(BuildConversionCommand(in));
        // Widening character by character is enough because the names above are all ASCII.
        const std::wstring file = L"file:" + std::wstring(name.begin(), name.end());
        // Stops the test before the slice below, which would otherwise run past the end of a
        // shorter list.
        ASSERT_GE(args.size(), 7u);
        // Position 0 is skipped, as "-y" stands there; positions 1 to 6 hold the two whitelists
        // with their values, then "-i" and the name. The restrictions have to precede "-i" to
        // apply to that input.
        EXPECT_THAT(Args(args.begin() + 1, args.begin() + 7),
                    ElementsAre(L"-protocol_whitelist", L"file", L"-format_whitelist",
                                HasSubstr(L"mov,matroska,"), L"-i", file))
            << name;
        EXPECT_EQ(args.back(), file) << name;
    }
}

TEST(CurrentCommandTest, AdditionalCommandLineIsSplitBeforeTheOutput) {
    TConversionCommandInput in = ExampleInput();
    // The single quotes keep the title with its space together and are removed, while the double
    // quotes inside them stay. The spaces at the ends and the double space in the middle must not
    // produce empty arguments.
    in.additionalCommandLine = " -metadata 'title=a \"b\"'  -movflags +faststart ";
    const Args args = CurrentArguments(BuildConversionCommand(in));
    ASSERT_GE(args.size(), 5u);
    // The extra arguments come after the generated options and before the output name, since
    // ffmpeg applies output options to the file that follows them.
    EXPECT_THAT(
        Args(args.end() - 5, args.end()),
        ElementsAre(L"-metadata", L"title=a \"b\"", L"-movflags", L"+faststart", L"file:out.mp4"));
}

TEST(CurrentCommandTest, RenderArgumentsFollowsTheDialect) {
    // One command is rendered in both dialects, so building it must not depend on the dialect;
    // RenderArguments just picks the renderer.
    const TConversionCommand command = BuildConversionCommand(ExampleInput());
    EXPECT_EQ(RenderArguments(command, ToolDialect::Classic), ClassicArguments(command));
    EXPECT_EQ(RenderArguments(command, ToolDialect::Current), CurrentArguments(command));
}

}  // namespace
}  // namespace conversion
