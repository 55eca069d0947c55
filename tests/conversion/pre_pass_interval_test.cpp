// The audio pre-pass of an interval: the pre-pass decodes only the interval, and the conversion
// command takes the WAV file from its start, in both tool dialects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_inputs.h"
#include "conversion/command_line.h"
#include "conversion/pre_pass_command.h"
#include "support/tool_arguments.h"

namespace conversion {
namespace {

using Args = std::vector<std::wstring>;

// The interval is a start and a length in seconds. A length of 0 or below means up to the end of
// the input, as both -1.0 and 0.0 in the table show.
struct TPrePassCase {
    const char* name;
    TPrePassInterval interval;
    std::wstring classicText;
    Args currentArgs;
};

// The classic dialect writes the start after the input, so the tool decodes and discards
// everything before it. The current dialect writes it before the input, where it is a seek, and
// puts the length among the output's options. In both, a start of 0 writes no "-ss" and an open
// length writes no "-t". The sample codec appears in the current arguments only.
TEST(PrePassIntervalTest, ThePrePassDecodesTheIntervalOnly) {
    const TPrePassCase cases[] = {
        {"WholeInput",
         {0.0, -1.0},
         L"-y -i \"in.mov\" -vn -ac 2 -ar 44100 -f wav /t/ORV1.tmp",
         {L"-y", L"-i", L"in.mov", L"-vn", L"-ac", L"2", L"-ar", L"44100", L"-c:a", L"pcm_s24le",
          L"-f", L"wav", L"file:/t/ORV1.tmp"}},
        {"StartAndLength",
         {300.0, 5.0},
         L"-y -i \"in.mov\" -ss 300.00 -t 5.00 -vn -ac 2 -ar 44100 -f wav /t/ORV1.tmp",
         {L"-y", L"-ss", L"300.00", L"-i", L"in.mov", L"-vn", L"-t", L"5.00", L"-ac", L"2", L"-ar",
          L"44100", L"-c:a", L"pcm_s24le", L"-f", L"wav", L"file:/t/ORV1.tmp"}},
        {"StartToTheEnd",
         {2.5, 0.0},
         L"-y -i \"in.mov\" -ss 2.50 -vn -ac 2 -ar 44100 -f wav /t/ORV1.tmp",
         {L"-y", L"-ss", L"2.50", L"-i", L"in.mov", L"-vn", L"-ac", L"2", L"-ar", L"44100", L"-c:a",
          L"pcm_s24le", L"-f", L"wav", L"file:/t/ORV1.tmp"}},
        {"LengthFromTheStart",
         {0.0, 7.0},
         L"-y -i \"in.mov\" -t 7.00 -vn -ac 2 -ar 44100 -f wav /t/ORV1.tmp",
         {L"-y", L"-i", L"in.mov", L"-vn", L"-t", L"7.00", L"-ac", L"2", L"-ar", L"44100", L"-c:a",
          L"pcm_s24le", L"-f", L"wav", L"file:/t/ORV1.tmp"}},
    };
    for (const TPrePassCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TPrePassCommand command = BuildPrePassCommand(
            "in.mov", 2, 44100, "/t/ORV1.tmp", ORV_MEDIA_CODEC_ID_PCM_S24LE, c.interval);
        EXPECT_EQ(command.classicText, c.classicText);
        EXPECT_EQ(command.currentArgs, tool_arguments::RestrictedInputs(c.currentArgs));
    }
}

// The classic text is the whole command, whereas the current arguments hold just its beginning, up
// to the interval's length.
struct TMainCase {
    const char* name;
    double startOffset;
    TORVVideoFormatType videoFormat;
    std::wstring classicText;
    Args currentArgs;
};

TEST(PrePassIntervalTest, TheConversionTakesTheWavFromTheIntervalsStart) {
    const std::wstring audio = L" -acodec libvo_aacenc -ab 128000 -ar 44100 -ac 2";
    const TMainCase cases[] = {
        // The output's "-ss" cuts the input's video; the WAV, which starts at the interval's
        // start, is moved there.
        {"Encoded",
         12.5,
         ORV_VIDEO_FORMAT_MPEG4,
         L"-y -t 3.00 -i \"in.mkv\" -itsoffset 12.50 -i \"/t/ORV1.tmp\" -map 0:0 -map 1:0 -ss "
         L"12.50 -vcodec mpeg4 -r 25.000000 -s 640x352 -b:v 800000 -aspect 16:9" +
             audio + L" -f mp4 -threads 3 \"out.mp4\"",
         {L"-y", L"-i", L"in.mkv", L"-itsoffset", L"12.50", L"-i", L"/t/ORV1.tmp", L"-map", L"0:0",
          L"-map", L"1:0", L"-ss", L"12.50", L"-t", L"3.00"}},
        // A copied video seeks its input; the WAV needs no seek.
        {"VideoCopied",
         12.5,
         ORV_VIDEO_FORMAT_RAW,
         L"-y -t 3.00 -i \"in.mkv\" -itsoffset 12.50 -i \"/t/ORV1.tmp\" -map 0:0 -map 1:0 -ss "
         L"12.50 -vcodec copy" +
             audio + L" \"out.mp4\"",
         {L"-y", L"-ss", L"12.50", L"-i", L"in.mkv", L"-i", L"/t/ORV1.tmp", L"-map", L"0:0",
          L"-map", L"1:0", L"-t", L"3.00"}},
        // From the start, nothing changes.
        {"FromTheStart",
         0.0,
         ORV_VIDEO_FORMAT_MPEG4,
         L"-y -t 3.00 -i \"in.mkv\" -i \"/t/ORV1.tmp\" -map 0:0 -map 1:0 -ss 0.00 -vcodec mpeg4 "
         L"-r 25.000000 -s 640x352 -b:v 800000 -aspect 16:9" +
             audio + L" -f mp4 -threads 3 \"out.mp4\"",
         {L"-y", L"-i", L"in.mkv", L"-i", L"/t/ORV1.tmp", L"-map", L"0:0", L"-map", L"1:0", L"-ss",
          L"0.00", L"-t", L"3.00"}},
    };
    for (const TMainCase& c : cases) {
        SCOPED_TRACE(c.name);
        TConversionCommandInput in = conversion_test::ExampleInput();
        in.videoFormat = c.videoFormat;
        // The geometry depends on the format, so it has to be computed again after the row has
        // replaced the example's format.
        in.geometry = ComputeGeometry(in.videoFormat, 640, 352, 16, 9);
        in.inputAudioCodecId = ORV_MEDIA_CODEC_ID_PCM_S24LE;
        // A set WAV path is what makes the command take its sound from a second input, hence the
        // "-map 1:0" in every row.
        in.prePassWavPath = "/t/ORV1.tmp";
        in.startOffset = c.startOffset;
        in.intervalDuration = 3.0;
        const TConversionCommand command = BuildConversionCommand(in);
        EXPECT_EQ(ClassicText(command), c.classicText);
        const Args current = CurrentArguments(command);
        const Args expected = tool_arguments::RestrictedInputs(c.currentArgs);
        // The comparison below copies the first expected.size() arguments, which would read past
        // the end of a shorter list.
        ASSERT_GE(current.size(), expected.size());
        // The inputs, maps and cut; the codec pieces after them are the dialect's usual ones.
        EXPECT_EQ(Args(current.begin(), current.begin() + expected.size()), expected);
    }
}

}  // namespace
}  // namespace conversion
