// The driver's own behaviour: format checks, progress, errors, cancellation, names, limits.
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "conversion_fixture.h"
#include "platform/path_text.h"
#include "process/process_probe.h"

namespace conversion_test {
namespace {

using process_test::HasChildren;

// A clip long enough to be stopped in the middle.
fs::path LongClip() {
    return Clip("road_long.mp4", "-c:v libx264 -preset ultrafast -c:a aac", "320x240", 30);
}

// Drives the converter from Open to the end of a conversion and looks at what a caller sees:
// return values, error codes, progress times and the file written. Faults found before the tool
// runs make Save return E_FAIL with the code in LastError, while faults of a running tool let Save
// return S_OK and arrive through polling. Many tests finally check that no child process and no
// temporary file is left.
class SaveTest : public ConversionTest {
  protected:
    // A plain request that the tool can carry out, for tests whose point lies elsewhere. Its
    // 320x240 is the size of LongClip.
    void AskForMpeg4() {
        ASSERT_EQ(m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_MPEG4, 320, 240, 25, 400000),
                  S_OK);
        ASSERT_EQ(m_object->SetOutputAudioFormat(ORV_AUDIO_FORMAT_AAC, 96000, 44100, 2), S_OK);
    }
};

TEST_F(SaveTest, UnsupportedFormatsStartNothing) {
    ASSERT_EQ(OpenFile(H264Clip()), S_OK);
    // The setter takes the unknown number and returns S_OK; the check is made in Save.
    ASSERT_EQ(m_object->SetOutputVideoFormat(99, 320, 240, 25, 400000), S_OK);
    EXPECT_EQ(Save(Output("a.mp4")), E_FAIL);
    EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_UNSUPPORTED_CODEC);
    // The video format is made good again first, so that the audio format 77 is the only thing
    // left to refuse.
    ASSERT_EQ(m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_MPEG4, 320, 240, 25, 400000), S_OK);
    ASSERT_EQ(m_object->SetOutputAudioFormat(77, 0, 0, 0), S_OK);
    EXPECT_EQ(Save(Output("a.mp4")), E_FAIL);
    EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_UNSUPPORTED_CODEC);
    EXPECT_FALSE(HasChildren());
    EXPECT_FALSE(fs::exists(Output("a.mp4")));
}

TEST_F(SaveTest, ProgressCountsWholeSecondsUpToTheEndAndStaysEnded) {
    ASSERT_EQ(OpenFile(LongClip()), S_OK);
    AskForMpeg4();
    ASSERT_EQ(Save(Output("a.mp4")), S_OK);
    const TPollResult result = PollToEnd();
    ASSERT_TRUE(result.ended);
    EXPECT_TRUE(result.codes.empty());
    ASSERT_FALSE(result.times.empty());
    EXPECT_EQ(result.times.front(), 0.0);
    for (std::size_t i = 0; i < result.times.size(); ++i) {
        // A time with a fraction differs from its floor: 12.4 would be compared with 12.
        EXPECT_EQ(result.times[i], std::floor(result.times[i]));
        EXPECT_LE(result.times[i], 30.0);
        // The first time has no predecessor, and i - 1 would wrap around at 0.
        if (i > 0) {
            EXPECT_GE(result.times[i], result.times[i - 1]);
        }
    }
    // Without this, progress that stayed at 0 to the end would pass all the checks in the loop.
    EXPECT_GT(result.times.back(), 0.0);
    for (int again = 0; again < 3; ++again) {
        double time = 0;
        // Starts as an error so that the success expected below must have been written by the
        // call. The end has to be reported again on each later poll, by both methods.
        TORVConverterErrorCode code = ORV_CONVERTER_ERROR_INTERNAL;
        EXPECT_EQ(m_object->GetTimeProcessedEx(&time, &code), S_OK);
        EXPECT_EQ(time, -1.0);
        EXPECT_EQ(code, ORV_CONVERTER_ERROR_SUCCESS);
        EXPECT_EQ(m_object->GetTimeProcessed(&time), S_OK);
        EXPECT_EQ(time, -1.0);
    }
    EXPECT_FALSE(HasChildren());
}

TEST_F(SaveTest, PollArgumentsAreChecked) {
    // The values 5 and ORV_CONVERTER_ERROR_INTERNAL are marks: a call refused for one null pointer
    // must leave the other argument untouched.
    double time = 5;
    TORVConverterErrorCode code = ORV_CONVERTER_ERROR_INTERNAL;
    EXPECT_EQ(m_object->GetTimeProcessedEx(nullptr, &code), E_INVALIDARG);
    EXPECT_EQ(m_object->GetTimeProcessedEx(&time, nullptr), E_INVALIDARG);
    EXPECT_EQ(time, 5.0);
    EXPECT_EQ(code, ORV_CONVERTER_ERROR_INTERNAL);
    // Nothing started: over at once.
    EXPECT_EQ(m_object->GetTimeProcessedEx(&time, &code), S_OK);
    EXPECT_EQ(time, -1.0);
    EXPECT_EQ(code, ORV_CONVERTER_ERROR_SUCCESS);
    // Close with nothing opened and nothing running is no error.
    EXPECT_EQ(m_object->Close(), S_OK);
}

// The clip's time stamps begin ten hours in, at 36000 s, and it lasts 3 s. Progress has to be
// counted from the clip's own start; the raw time stamps would give values near 36000 and fail the
// limit of 3.0.
TEST_F(SaveTest, TimeStampsFarFromZeroReportFromZero) {
    const fs::path late =
        fixtures::Media("road_ten_hours.ts",
                        "-f lavfi -i testsrc=size=160x120:rate=25:duration=3 -c:v mpeg2video "
                        "-output_ts_offset 36000");
    ASSERT_EQ(OpenFile(late), S_OK);
    ASSERT_EQ(m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_MPEG4, 160, 120, 25, 200000), S_OK);
    // The clip has no sound, so no audio is asked for.
    ASSERT_EQ(m_object->SetOutputAudioFormat(ORV_AUDIO_FORMAT_UNKNOWN, 0, 0, 0), S_OK);
    ASSERT_EQ(Save(Output("late.mp4")), S_OK);
    const TPollResult result = PollToEnd();
    for (double time : result.times) EXPECT_LE(time, 3.0);
    EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_SUCCESS);
}

TEST_F(SaveTest, CloseInTheMiddleEndsTheToolAndRemovesTemporaryFiles) {
    // PCM in 8 bits goes through the pre-pass, so a temporary WAV exists while it runs.
    const fs::path input =
        fixtures::Media("road_long_u8.avi",
                        "-f lavfi -i testsrc=size=320x240:rate=25:duration=30 -f lavfi -i "
                        "sine=sample_rate=22050:duration=30 -c:v mpeg4 -c:a pcm_u8");
    ASSERT_EQ(OpenFile(input), S_OK);
    ASSERT_EQ(m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_H264_HIGH, 320, 240, 25, 400000),
              S_OK);
    ASSERT_EQ(m_object->SetOutputAudioFormat(ORV_AUDIO_FORMAT_AAC, 96000, 44100, 2), S_OK);
    ASSERT_EQ(Save(Output("cut.mp4")), S_OK);
    // Shows that the temporary WAV is there once Save has returned; otherwise the empty directory
    // after Close would prove nothing.
    EXPECT_FALSE(TempDirectoryEmpty());
    // Waits for a reported time of at least one second, which means the conversion is under way
    // and not merely started.
    const TPollResult result = PollUntil([](const TPollResult& r) { return r.times.back() >= 1; });
    // A machine fast enough to finish 30 s of video first leaves nothing to stop. The test then
    // fails with this message instead of passing without having tested Close.
    ASSERT_FALSE(result.ended) << "finished before it could be stopped";
    EXPECT_TRUE(HasChildren());
    EXPECT_EQ(m_object->Close(), S_OK);
    // Checked straight after Close, without waiting: when Close returns, the tool must already be
    // gone.
    EXPECT_FALSE(HasChildren());
    EXPECT_TRUE(TempDirectoryEmpty());
    // A conversion cut short may leave no output at all, but not a file that cannot be played.
    ExpectNothingOrPlayable(Output("cut.mp4"));
    double time = 0;
    EXPECT_EQ(m_object->GetTimeProcessed(&time), S_OK);
    EXPECT_EQ(time, -1.0);
}

TEST_F(SaveTest, PrePassAudioReachesTheOutputAndItsWavIsRemoved) {
    const fs::path input =
        fixtures::Media("road_u8.avi",
                        "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 -f lavfi -i "
                        "sine=sample_rate=22050:duration=2 -c:v mpeg4 -c:a pcm_u8");
    ASSERT_EQ(OpenFile(input), S_OK);
    ASSERT_EQ(m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_MPEG4, 160, 120, 25, 200000), S_OK);
    ASSERT_EQ(m_object->SetOutputAudioFormat(ORV_AUDIO_FORMAT_AAC, 96000, 44100, 1), S_OK);
    ASSERT_EQ(Save(Output("pre.mp4")), S_OK);
    const TPollResult result = PollToEnd();
    EXPECT_TRUE(result.codes.empty());
    // The run has ended by itself here, without Close, and the pre-pass WAV must be gone all the
    // same.
    EXPECT_TRUE(TempDirectoryEmpty());
    const nlohmann::json probe = Probe(Output("pre.mp4"));
    ASSERT_EQ(StreamsOf(probe, "audio").size(), 1u);
    // The input has 22050 Hz, so 44100 shows that the requested rate was applied on the way
    // through the WAV. The probe gives sample rates as text, hence the quotes.
    EXPECT_EQ(StreamsOf(probe, "audio")[0]["sample_rate"], "44100");
    EXPECT_EQ(StreamsOf(probe, "video").size(), 1u);
}

TEST_F(SaveTest, AnEncoderThatCannotOpenGivesCodeThree) {
    // H.263 knows only a few picture sizes: Save refuses any other before the tool runs (the
    // tool's own text for an encoder that cannot open is classified in error_text_test.cpp).
    ASSERT_EQ(OpenFile(H264Clip()), S_OK);
    ASSERT_EQ(m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_H263, 640, 360, 25, 400000), S_OK);
    ASSERT_EQ(m_object->SetOutputAudioFormat(ORV_AUDIO_FORMAT_AAC, 64000, 44100, 1), S_OK);
    // Save itself fails, so there is no run to poll and the code is read from LastError.
    ASSERT_EQ(Save(Output("bad.3gp")), E_FAIL);
    EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_INVALID_PRESET);
    EXPECT_FALSE(fs::exists(Output("bad.3gp")));
    EXPECT_TRUE(TempDirectoryEmpty());
}

// A copy of `clean` with a stretch of 64 bytes in every 300 after the first 4000 overwritten.
fs::path Damaged(const fs::path& clean, const fs::path& copy) {
    std::ifstream in(clean, std::ios::binary);
    // The extra parentheses keep this from being read as the declaration of a function.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fixed seed gives the same damage on every run, so the number of decoding errors does not
    // change from run to run.
    std::mt19937 random(7);
    // The last 2000 bytes stay whole, and a file of 6000 bytes or less is not touched at all. With
    // 10000 bytes the stretches begin at 4000, 4300 and so on up to 7900: 14 of them, 896 bytes in
    // all. Adding to the offset instead of subtracting from the size avoids an unsigned wrap for
    // short files.
    for (std::size_t at = 4000; at + 2000 < bytes.size(); at += 300)
        for (std::size_t i = 0; i < 64; ++i) bytes[at + i] = static_cast<char>(random());
    // The unnamed stream is closed at the end of this statement, so the copy is complete on disk
    // before the path is returned.
    std::ofstream(copy, std::ios::binary) << bytes;
    return copy;
}

TEST_F(SaveTest, RepeatedDecodingErrorsGiveCodeNineAndEndTheRun) {
    // Damaged MP3 frames make the tool print a decoding error for most of them.
    const fs::path clean =
        fixtures::Media("road_to_damage.mp3", "-f lavfi -i sine=sample_rate=44100:duration=20");
    ASSERT_EQ(OpenFile(Damaged(clean, Output("damaged.mp3"))), S_OK);
    ASSERT_EQ(m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_UNKNOWN, 0, 0, 0, 0), S_OK);
    ASSERT_EQ(m_object->SetOutputAudioFormat(ORV_AUDIO_FORMAT_AAC, 64000, 44100, 1), S_OK);
    // Save succeeds because the damage shows only when the tool decodes the frames; the error
    // comes through polling.
    ASSERT_EQ(Save(Output("out.mp4")), S_OK);
    const TPollResult result = PollToEnd();
    // The poll that sees the ninth kills the tool; the final poll may find more in what the
    // tool had printed meanwhile.
    ASSERT_FALSE(result.codes.empty());
    for (TORVConverterErrorCode code : result.codes)
        EXPECT_EQ(code, ORV_CONVERTER_ERROR_DECODE_FAILED);
    // The code outlives the polls: it can still be read after the run has ended.
    EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_DECODE_FAILED);
    EXPECT_FALSE(HasChildren());
    EXPECT_TRUE(TempDirectoryEmpty());
}

TEST_F(SaveTest, ToolFailuresThatNoTextExplainsAreStillFailures) {
    ASSERT_EQ(OpenFile(H264Clip()), S_OK);
    AskForMpeg4();
    com::CBstr name(u"FFMPEG_ADDITIONAL_CMD_LINE");
    com::CBstr value(u"-no_such_option 1");
    TORVConverterErrorCode code = ORV_CONVERTER_ERROR_SUCCESS;
    ASSERT_EQ(m_object->SetExtendedVideoOptions(name.Get(), value.Get(), &code), S_OK);
    // The tool does start and then gives up over the option it does not know, so Save returns S_OK
    // and the failure shows in the polls.
    ASSERT_EQ(Save(Output("a.mp4")), S_OK);
    TPollResult result = PollToEnd();
    // Exactly one code: a failure is reported once and not again with each poll up to the end.
    ASSERT_EQ(result.codes.size(), 1u);
    EXPECT_EQ(result.codes[0], ORV_CONVERTER_ERROR_UNKNOWN);

    // A tool that cannot be started at all.
    com::CBstr none(u"");
    ASSERT_EQ(m_object->SetExtendedVideoOptions(name.Get(), none.Get(), &code), S_OK);
    // Copied, because setenv may invalidate the text getenv points to.
    const std::string path = std::getenv("PATH");
    ::setenv("PATH", (m_dir / "empty").c_str(), 1);
    // The result is kept and checked only after PATH is back; an ASSERT at this point could leave
    // the test with PATH still pointing into m_dir.
    const HRESULT saved = Save(Output("b.mp4"));
    ::setenv("PATH", path.c_str(), 1);
    ASSERT_EQ(saved, S_OK);
    // A tool that cannot be started is reported like a failed run, through the polls, but with the
    // internal code instead of the unknown one.
    result = PollToEnd();
    ASSERT_EQ(result.codes.size(), 1u);
    EXPECT_EQ(result.codes[0], ORV_CONVERTER_ERROR_INTERNAL);
    EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_INTERNAL);
}

TEST_F(SaveTest, ACommandLineBeyondTheSystemLimitStartsNothing) {
    ASSERT_EQ(OpenFile(H264Clip()), S_OK);
    AskForMpeg4();
    com::CBstr name(u"FFMPEG_ADDITIONAL_CMD_LINE");
    // 300000 characters exceed both the 32767 that Windows allows for a command line and the 128
    // KiB that Linux commonly allows for a single argument.
    com::CBstr value(std::u16string(300000, u'x'));
    TORVConverterErrorCode code = ORV_CONVERTER_ERROR_SUCCESS;
    ASSERT_EQ(m_object->SetExtendedVideoOptions(name.Get(), value.Get(), &code), S_OK);
    // Unlike a tool that is not found, a command line that is too long makes Save itself fail.
    EXPECT_EQ(Save(Output("a.mp4")), E_FAIL);
    EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_INTERNAL);
    EXPECT_FALSE(HasChildren());
    EXPECT_FALSE(fs::exists(Output("a.mp4")));
}

TEST_F(SaveTest, NamesReachTheToolWhole) {
#ifdef _WIN32
    // No '"' in a Windows name; '^' and '&' are what its shell would escape or split on.
    const std::string awkward = "-a ^& $HOME; rm x '\xc3\xa9'";
#else
    // A shell would expand $HOME, end the command at ';' and strip the quotes; the dash could pass
    // for an option and the spaces could split the name. The last two bytes are one accented
    // letter in UTF-8.
    const std::string awkward = "-a \"quoted\" $HOME; rm x '\xc3\xa9'";
#endif
    const fs::path input = m_dir / platform::Utf8Path(awkward + ".mp4");
    fs::copy_file(H264Clip(), input);
    ASSERT_EQ(OpenFile(input), S_OK);
    AskForMpeg4();
    const fs::path output = m_dir / platform::Utf8Path(awkward + " out.mp4");
    ASSERT_EQ(Save(output), S_OK);
    const TPollResult result = PollToEnd();
    EXPECT_TRUE(result.codes.empty());
    // The probe opens the output by its exact name, so a name changed on the way to the tool would
    // be noticed here.
    EXPECT_EQ(StreamsOf(Probe(output), "video").size(), 1u);
}

TEST_F(SaveTest, ExtendedModeMapsEveryRequestedStream) {
    const fs::path input =
        fixtures::Media("road_two_audio.mkv",
                        "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 "
                        "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 "
                        "-f lavfi -i sine=frequency=880:sample_rate=22050:duration=2 "
                        "-map 0 -map 1 -map 2 -c:v mpeg4 -c:a aac");
    ASSERT_EQ(OpenFile(input), S_OK);
    TORVAudioStreamOptions first{}, second{};
    ASSERT_EQ(m_object->GetInputAudioStream(0, &first), S_OK);
    ASSERT_EQ(m_object->GetInputAudioStream(1, &second), S_OK);
    TORVVideoStreamOptions video{};
    ASSERT_EQ(m_object->GetInputVideoStream(0, &video), S_OK);
    video.nFormatType = ORV_VIDEO_FORMAT_MKV;
    video.nBitRate = 200000;
    // Requests name an input stream by the index the input reported for it, not by its position
    // among the streams of its kind.
    ASSERT_EQ(m_object->AddOutputVideoFormat(video.nIndex, video), S_OK);
    // The first audio stream is asked for twice: the output gets one track per request, in the
    // order of the requests, which is 44100, 22050 and 44100 Hz.
    const TORVAudioStreamOptions requests[] = {first, second, first};
    // Taken by value, since the array is const and each request is changed before it is added.
    for (TORVAudioStreamOptions request : requests) {
        request.nFormatType = ORV_AUDIO_FORMAT_AAC;
        request.nBitRate = 64000;
        ASSERT_EQ(m_object->AddOutputAudioFormat(request.nIndex, request), S_OK);
    }
    ASSERT_EQ(Save(Output("multi.mkv")), S_OK);
    const TPollResult result = PollToEnd();
    EXPECT_TRUE(result.codes.empty());
    const nlohmann::json probe = Probe(Output("multi.mkv"));
    EXPECT_EQ(StreamsOf(probe, "video").size(), 1u);
    const auto audio = StreamsOf(probe, "audio");
    ASSERT_EQ(audio.size(), 3u);
    EXPECT_EQ(audio[0]["sample_rate"], "44100");
    EXPECT_EQ(audio[1]["sample_rate"], "22050");
    EXPECT_EQ(audio[2]["sample_rate"], "44100");
}

TEST_F(SaveTest, SaveFrameWritesAJpegOfTheInputSize) {
    ASSERT_EQ(
        OpenFile(Clip("road_frame.mp4", "-c:v libx264 -preset ultrafast -c:a aac", "320x240", 6)),
        S_OK);
    const fs::path jpeg = Output("frame.jpg");
    EXPECT_EQ(m_object->SaveFrame(Name(jpeg).Get(), 1.5), S_OK);
    auto video = StreamsOf(Probe(jpeg), "video");
    ASSERT_EQ(video.size(), 1u);
    // A JPEG file is probed as a single video stream with the codec name mjpeg.
    EXPECT_EQ(video[0]["codec_name"], "mjpeg");
    EXPECT_EQ(video[0]["width"], 320);
    EXPECT_EQ(video[0]["height"], 240);

    // Beyond the end the fast seek writes nothing; the second attempt takes the picture at 5 s.
    const fs::path late = Output("late.jpg");
    // The second attempt can succeed because this clip lasts six seconds; the next test uses a
    // two-second clip, where 5 s is past the end too.
    EXPECT_EQ(m_object->SaveFrame(Name(late).Get(), 90), S_OK);
    EXPECT_EQ(StreamsOf(Probe(late), "video").size(), 1u);
}

TEST_F(SaveTest, SaveFrameFailsWhenNoPictureCanBeTaken) {
    ASSERT_EQ(OpenFile(H264Clip()), S_OK);
    // Both attempts lie beyond the end of a two-second clip.
    EXPECT_EQ(m_object->SaveFrame(Name(Output("none.jpg")).Get(), 90), E_FAIL);
    EXPECT_FALSE(HasChildren());
    EXPECT_FALSE(fs::exists(Output("none.jpg")));
    // An earlier picture of that name stays as it was, and nothing else is left beside it.
    std::ofstream(Output("earlier.jpg")) << "an earlier picture";
    EXPECT_EQ(m_object->SaveFrame(Name(Output("earlier.jpg")).Get(), 90), E_FAIL);
    std::ifstream earlier(Output("earlier.jpg"));
    // The empty braces stand for a default iterator, which marks the end of the stream.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(earlier)), {}), "an earlier picture");
    // Counts everything directly in m_dir; a half-written picture left beside the earlier one
    // would make it three.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_dir)) ++files;
    EXPECT_EQ(files, 2u);  // tmp/ and earlier.jpg
}

// A conversion settles its picture size for itself: with the size left to the input, the next
// conversion, from another input with the same settings, gets that input's size.
TEST_F(SaveTest, EachSaveTakesThePictureSizeFromItsOwnInput) {
    const fs::path wide =
        Clip("road_wide.mp4", "-c:v libx264 -preset ultrafast -c:a aac", "640x360");
    // Small, wide, small: the size has to change in both directions, so neither the first size nor
    // the largest one may stick.
    const struct {
        fs::path input;
        int width, height;
    } conversions[] = {{H264Clip(), 320, 240}, {wide, 640, 360}, {H264Clip(), 320, 240}};
    // Width and height 0 leave the size to the input. They are set once, before the loop: if the
    // first Save wrote its 320x240 back into the settings, the wide clip would come out at
    // 320x240.
    ASSERT_EQ(m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_MPEG4, 0, 0, 25, 400000), S_OK);
    int n = 0;
    for (const auto& c : conversions) {
        SCOPED_TRACE(c.input.filename().string());
        // Open keeps the output settings; only the input changes.
        ASSERT_EQ(OpenFile(c.input), S_OK);
        ASSERT_EQ(m_object->SetOutputAudioFormat(ORV_AUDIO_FORMAT_AAC, 96000, 44100, 2), S_OK);
        const fs::path output = Output("picture" + std::to_string(++n) + ".mp4");
        ASSERT_EQ(Save(output), S_OK);
        // The file is complete only when the conversion has ended, so the probe below has to wait
        // for this.
        ASSERT_TRUE(PollToEnd().ended);
        const std::vector<nlohmann::json> video = StreamsOf(Probe(output), "video");
        ASSERT_EQ(video.size(), 1u);
        EXPECT_EQ(video[0]["width"], c.width);
        EXPECT_EQ(video[0]["height"], c.height);
    }
}

}  // namespace
}  // namespace conversion_test
