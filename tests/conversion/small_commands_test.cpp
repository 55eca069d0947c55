// The pre-pass and frame-capture commands.
#include <gtest/gtest.h>

#include <limits>

#include "conversion/frame_capture_command.h"
#include "conversion/pre_pass_command.h"
#include "support/tool_arguments.h"

namespace conversion {
namespace {

using Args = std::vector<std::wstring>;

// Hundredths are cut off, not rounded: 59.999 gives 59.99 and so can never show 60 seconds. Hours
// grow beyond two digits, as 360000 seconds give 100. Negative and NaN times become zero, and huge
// ones stop at 1000000 hours, which keeps the conversion to whole numbers in range.
TEST(FormatTimeTest, HoursMinutesSecondsHundredths) {
    struct TCase {
        double seconds;
        const wchar_t* text;
    };
    const TCase table[] = {
        {3725.678, L"01:02:05.67"},   {0.0, L"00:00:00.00"},
        {12.5, L"00:00:12.50"},       {90.0, L"00:01:30.00"},
        {5.0, L"00:00:05.00"},        {59.999, L"00:00:59.99"},
        {3600.0, L"01:00:00.00"},     {360000.0, L"100:00:00.00"},
        {-4.0, L"00:00:00.00"},       {std::numeric_limits<double>::quiet_NaN(), L"00:00:00.00"},
        {1e300, L"1000000:00:00.00"},
    };
    for (const TCase& c : table) EXPECT_EQ(FormatTime(c.seconds), c.text) << c.seconds;
}

// A start before the input makes the tool seek there instead of decoding up to it. The output name
// begins with a dash on purpose: in the current dialect the "file:" prefix keeps it from being
// read as an option.
TEST(FrameCaptureCommandTest, FastSeekComesBeforeTheInput) {
    const TFrameCaptureCommand command =
        BuildFrameCaptureCommand(EFrameSeek::kFast, 12.5, "C:\\in clip.avi", "-shot.jpg");
    EXPECT_EQ(command.classicText,
              L"-ss 00:00:12.50 -i \"C:\\in clip.avi\" -an -r 1 -vframes 1 -y -f mjpeg "
              L"\"-shot.jpg\"");
    // The argument list carries the path with its space but without the quotes, which belong to
    // the text form only.
    EXPECT_EQ(command.classicArgs,
              (Args{L"-ss", L"00:00:12.50", L"-i", L"C:\\in clip.avi", L"-an", L"-r", L"1",
                    L"-vframes", L"1", L"-y", L"-f", L"mjpeg", L"-shot.jpg"}));
    EXPECT_EQ(command.currentArgs,
              tool_arguments::RestrictedInputs({L"-ss", L"00:00:12.50", L"-i", L"C:\\in clip.avi",
                                                L"-an", L"-r", L"1", L"-frames:v", L"1", L"-y",
                                                L"-f", L"mjpeg", L"file:-shot.jpg"}));
}

// After the input, the same "-ss" applies to the output: the tool decodes from the beginning and
// drops the frames before 5 seconds, which takes longer the later the time is.
TEST(FrameCaptureCommandTest, SlowSeekComesAfterTheInput) {
    const TFrameCaptureCommand command =
        BuildFrameCaptureCommand(EFrameSeek::kSlow, 5.0, "/media/in.avi", "/tmp/shot.jpg");
    EXPECT_EQ(command.classicText,
              L"-i \"/media/in.avi\" -ss 00:00:05.00 -an -r 1 -vframes 1 -y -f mjpeg "
              L"\"/tmp/shot.jpg\"");
    EXPECT_EQ(command.currentArgs,
              tool_arguments::RestrictedInputs({L"-i", L"/media/in.avi", L"-ss", L"00:00:05.00",
                                                L"-an", L"-r", L"1", L"-frames:v", L"1", L"-y",
                                                L"-f", L"mjpeg", L"file:/tmp/shot.jpg"}));
}

// Without a codec argument the current command names none and leaves the WAV's sample format to
// the tool.
TEST(PrePassCommandTest, DecodesTheAudioToWav) {
    const TPrePassCommand command =
        BuildPrePassCommand("/media/in file.mov", 2, 44100, "/tmp/ORV1F.tmp");
    EXPECT_EQ(command.classicText,
              L"-y -i \"/media/in file.mov\" -vn -ac 2 -ar 44100 -f wav /tmp/ORV1F.tmp");
    EXPECT_EQ(command.classicArgs, (Args{L"-y", L"-i", L"/media/in file.mov", L"-vn", L"-ac", L"2",
                                         L"-ar", L"44100", L"-f", L"wav", L"/tmp/ORV1F.tmp"}));
    EXPECT_EQ(command.currentArgs, tool_arguments::RestrictedInputs(
                                       {L"-y", L"-i", L"/media/in file.mov", L"-vn", L"-ac", L"2",
                                        L"-ar", L"44100", L"-f", L"wav", L"file:/tmp/ORV1F.tmp"}));
    // The WAV path stays one argument even with a space in it.
    EXPECT_EQ(BuildPrePassCommand("in", 1, 8000, "/tmp/my dir/ORV2.tmp").classicArgs.back(),
              L"/tmp/my dir/ORV2.tmp");
}

// The dialects differ on unknown values: the classic text still writes both switches with 0, while
// the current one leaves them out so that the tool keeps the input's channels and rate.
TEST(PrePassCommandTest, UnknownChannelsAndRateAreLeftToTheTool) {
    const TPrePassCommand command = BuildPrePassCommand("in.mov", 0, 0, "/tmp/ORV3.tmp");
    EXPECT_EQ(command.classicText, L"-y -i \"in.mov\" -vn -ac 0 -ar 0 -f wav /tmp/ORV3.tmp");
    EXPECT_EQ(command.currentArgs,
              tool_arguments::RestrictedInputs(
                  {L"-y", L"-i", L"in.mov", L"-vn", L"-f", L"wav", L"file:/tmp/ORV3.tmp"}));
}

// The loop walks the PCM ids as plain numbers, which also covers the edges: 65540 to 65553 and
// 65555 to 65559 need a pre-pass, while 65554 between them does not.
TEST(PrePassCommandTest, CodecSet) {
    for (int codec = ORV_MEDIA_CODEC_ID_PCM_S16LE; codec <= ORV_MEDIA_CODEC_ID_PCM_BLURAY;
         ++codec) {
        const bool expected =
            (codec >= 65540 && codec <= 65553) || (codec >= 65555 && codec <= 65559);
        EXPECT_EQ(IsPrePassCodec(static_cast<TORVMediaCodecType>(codec)), expected) << codec;
    }
    // QCELP lies far outside the PCM ids, so a check by range alone would miss it.
    EXPECT_TRUE(IsPrePassCodec(ORV_MEDIA_CODEC_ID_QCELP));
    EXPECT_EQ(ORV_MEDIA_CODEC_ID_QCELP, 86042);
    EXPECT_FALSE(IsPrePassCodec(ORV_MEDIA_CODEC_ID_AAC));
    EXPECT_FALSE(IsPrePassCodec(ORV_MEDIA_CODEC_ID_UNKNOWN));
}

}  // namespace
}  // namespace conversion
