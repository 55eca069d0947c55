// Real runs of our GPU transcoding library in its software mode, judged with ffprobe on the
// file it writes: what it encodes, how it reports progress, how it stops and how it fails.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <numeric>
#include <random>
#include <string>

#include "cuda_transcoder_host.h"
#include "gpu/transcoder/transcode_result.h"
#include "media_fixtures.h"

namespace gpu_test {
namespace {

using cuda_transcoder::TStartResult;
using cuda_transcoder::TTranscodeResult;

// Two seconds of test picture and tone at 25 frames per second.
fs::path ShortClip() {
    // The video comes first and the tone second, so the sound is stream 1; the failure cases count
    // on that order when word 2 points at the audio.
    return fixtures::Media("gpu_lib_testsrc_320x240_2s.mp4",
                           "-f lavfi -i testsrc=size=320x240:rate=25:duration=2 "
                           "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 "
                           "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac");
}

// Long enough that a stop lands while it runs.
fs::path LongClip() {
    // At 25 frames per second this is 1500 frames, so the 2% of progress the stop test waits for
    // is about 1.2 seconds of picture.
    return fixtures::Media("gpu_lib_testsrc_640x360_60s.mp4",
                           "-f lavfi -i testsrc=size=640x360:rate=25:duration=60 "
                           "-c:v mpeg4 -q:v 6");
}

// Describes the video streams only, so one entry in "streams" says nothing about audio. The
// -count_frames option makes ffprobe decode the file, which is what fills nb_read_frames. If
// ffprobe fails the result is a null value, whose empty() is true; callers assert on that before
// they index into it.
nlohmann::json ProbeVideo(const fs::path& file) {
    int status = 0;
    const std::string text = fixtures::Run(
        fixtures::Tool("ffprobe") +
            " -v error -count_frames -select_streams v -show_streams -show_format -of json " +
            fixtures::Quoted(file),
        &status);
    return status == 0 ? nlohmann::json::parse(text) : nlohmann::json();
}

// Turns ffprobe's fraction text into a number: "30000/1001" gives about 29.97. The text must
// contain the slash.
double Rate(const std::string& fraction) {
    const auto slash = fraction.find('/');
    return std::stod(fraction.substr(0, slash)) / std::stod(fraction.substr(slash + 1));
}

// Equal neighbours pass, since two polls may fall within the same step of progress; only a fall is
// an error. The last value must be exactly 1.0. The first assertion keeps back() off an empty
// list, and it returns from this helper alone, so the calling test carries on.
void ExpectRisingToOne(const std::vector<double>& fractions) {
    ASSERT_FALSE(fractions.empty());
    for (std::size_t i = 0; i < fractions.size(); ++i) {
        EXPECT_GE(fractions[i], 0.0) << "poll " << i;
        EXPECT_LE(fractions[i], 1.0) << "poll " << i;
        if (i > 0) {
            EXPECT_GE(fractions[i], fractions[i - 1]) << "poll " << i;
        }
    }
    EXPECT_EQ(fractions.back(), 1.0);
}

// Returns what the transcoder holds now, which is the defaults only until SetSettings has been
// called on it.
TCUDASettings Defaults(IVideoTranscoder& transcoder) {
    TCUDASettings settings{};
    transcoder.GetSettings(&settings);
    return settings;
}

// One row of the table below: first what goes into the settings words, then what ffprobe should
// report for the result.
struct TAsked {
    const char* name;
    int profile;
    int width, height;  // 0: the input's
    int aspectNum, aspectDen;
    int rateNum, rateDen;  // 0 numerator: the input's
    // In bits per second; a peak of 0 asks for no peak.
    int bitRate, peak;
    // What ffprobe should find.
    const char* profileShown;
    int widthShown, heightShown;
    const char* aspectShown;
    const char* rateShown;
};

class TranscodeCases : public TranscoderTest, public ::testing::WithParamInterface<TAsked> {};

// Each row goes through a whole run, then the output is judged from outside: stream properties,
// frame count, duration, size, and finally whether it survives being copied into another
// container.
TEST_P(TranscodeCases, WritesTheH264TheSettingsAskFor) {
    const TAsked& c = GetParam();
    const fs::path output = m_dir / "orv-video";  // no extension, as the GPU road names it
    CTranscoder transcoder;
    // Starting from the transcoder's own settings leaves the words this table doesn't name at
    // valid values. The reference below writes straight into this record, which takes effect only
    // when it is handed to SetSettings.
    TCUDASettings settings = Defaults(*transcoder.Get());
    auto& w = settings.words;
    w[1] = c.profile;
    w[3] = c.width;
    w[4] = c.height;
    w[5] = c.aspectNum;
    w[6] = c.aspectDen;
    w[13] = c.bitRate;
    w[14] = c.peak;
    w[19] = c.rateNum;
    w[20] = c.rateDen;
    transcoder->SetSettings(&settings);
    transcoder->SetInputFile(Wide(ShortClip()).c_str());
    transcoder->SetOutputFile(Wide(output).c_str());
    ASSERT_EQ(transcoder->Start(), 0);
    const std::vector<double> fractions = PollToEnd(*transcoder.Get());
    ASSERT_EQ(transcoder->GetResult(), 0);
    ExpectRisingToOne(fractions);

    const nlohmann::json probe = ProbeVideo(output);
    ASSERT_FALSE(probe.empty()) << "ffprobe cannot read " << output;
    ASSERT_EQ(probe["streams"].size(), 1u);
    const nlohmann::json& video = probe["streams"][0];
    EXPECT_EQ(video["codec_name"], "h264");
    EXPECT_EQ(video["profile"], c.profileShown);
    EXPECT_EQ(video["width"], c.widthShown);
    EXPECT_EQ(video["height"], c.heightShown);
    EXPECT_EQ(video["sample_aspect_ratio"], c.aspectShown);
    EXPECT_EQ(video["r_frame_rate"], c.rateShown);

    const double rate = Rate(c.rateShown);
    const int frames = std::stoi(video["nb_read_frames"].get<std::string>());
    // The clip lasts two seconds, so 30000/1001 gives 59.94 and either 59 or 60 frames pass; 15
    // per second allows 29 to 31.
    EXPECT_NEAR(frames, 2.0 * rate, 1.0);
    const double duration = std::stod(probe["format"]["duration"].get<std::string>());
    // One and a half output frames of slack: 0.06 seconds at 25 per second, 0.1 at 15.
    EXPECT_NEAR(duration, 2.0, 1.5 / rate);
    // The whole file, container included, against the asked rate: within what a two-second
    // average rate control and the transport stream's overhead allow.
    const double bits = static_cast<double>(fs::file_size(output)) * 8.0 / 2.0;
    // For 400000 asked, the file must come to between 120000 and 640000 bits per second, which is
    // 30000 to 160000 bytes for the two seconds.
    EXPECT_GT(bits, 0.3 * c.bitRate);
    EXPECT_LT(bits, 1.6 * c.bitRate);

    // The mux step copies the stream as it is; the copy keeps every frame.
    const fs::path copied = m_dir / "copied.mp4";
    int status = 0;
    // Stream 0:0 is the first stream of the output, so the video has to be there. With no
    // re-encoding, wrong timestamps or a missing aspect ratio in the stream would show up in the
    // copy.
    fixtures::Run(fixtures::Tool("ffmpeg") + " -nostdin -v error -y -i " +
                      fixtures::Quoted(output) + " -map 0:0 -c:v copy " + fixtures::Quoted(copied) +
                      " 2>&1",
                  &status);
    ASSERT_EQ(status, 0);
    const nlohmann::json copy = ProbeVideo(copied);
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(copy["streams"][0]["nb_read_frames"], video["nb_read_frames"]);
    EXPECT_EQ(copy["streams"][0]["sample_aspect_ratio"], c.aspectShown);
    EXPECT_NEAR(std::stod(copy["format"]["duration"].get<std::string>()), 2.0, 1.5 / rate);
}

// In the first row the rate's numerator is 0, so its denominator of 1001 must have no effect. In
// the last, a 4:3 picture of square pixels is squeezed into 320x180, a 16:9 frame, so each pixel
// must become 4/3 divided by 16/9, or 3:4. The row names become test names, so they keep to
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Software, TranscodeCases,
    ::testing::Values(
        // the input's size and rate; the aspect kept
        TAsked{"main_as_input", 1, 0, 0, 0, 0, 0, 1001, 400000, 600000, "Main", 320, 240, "1:1",
               "25/1"},
        // larger, anamorphic, 29.97: pictures repeated
        TAsked{"baseline_ntsc", 0, 640, 352, 11, 10, 30000, 1001, 600000, 720000,
               "Constrained Baseline", 640, 352, "11:10", "30000/1001"},
        // smaller, 15 per second: pictures dropped; no peak
        TAsked{"high_dropped", 2, 176, 144, 12, 11, 15, 1, 200000, 0, "High", 176, 144, "12:11",
               "15/1"},
        // an odd size is rounded down to even; the aspect kept without words 5 and 6
        TAsked{"odd_size_kept_aspect", 1, 321, 181, 0, 0, 25, 1, 300000, 450000, "Main", 320, 180,
               "3:4", "25/1"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(TranscoderTest, StopEndsARunningTranscodeAndLeavesNoFile) {
    const fs::path input = LongClip();
    const fs::path output = m_dir / "stopped";
    // Counted before the transcoder exists, so that any thread it starts and doesn't end shows up
    // as a difference later.
    const std::size_t threadsBefore = ThreadCountAtRest();
    CTranscoder transcoder;
    transcoder->SetInputFile(Wide(input).c_str());
    transcoder->SetOutputFile(Wide(output).c_str());
    ASSERT_EQ(transcoder->Start(), 0);
    double fraction = 0.0;
    // Waiting for real progress makes sure the stop lands in the middle of encoding. The
    // IsFinished check ends the loop if the run fails early, when the fraction might never reach
    // 0.02.
    while (fraction < 0.02 && !transcoder->IsFinished()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        transcoder->GetProgressFraction(&fraction);
    }
    ASSERT_FALSE(transcoder->IsFinished()) << "the run ended before it could be stopped";
    EXPECT_TRUE(fs::exists(output));
    // A second Start during a run is turned away, and the result stays -1 because the first run is
    // still going.
    EXPECT_EQ(transcoder->Start(), static_cast<int>(TStartResult::kBusy));
    EXPECT_EQ(transcoder->GetResult(), -1);

    // Stop has to wait for the run to end: the checks that follow poll nothing, and expect the
    // final state and the file's removal at once.
    transcoder->Stop();
    EXPECT_TRUE(transcoder->IsFinished());
    EXPECT_EQ(transcoder->GetResult(), static_cast<int>(TTranscodeResult::kStopped));
    EXPECT_FALSE(fs::exists(output));
    double after = 0.0;
    transcoder->GetProgressFraction(&after);
    // A stopped run must not look complete, nor may its progress fall below what was already
    // reported.
    EXPECT_LT(after, 1.0);
    EXPECT_GE(after, fraction);
    transcoder->Stop();  // again: nothing more to do
    EXPECT_EQ(transcoder->GetResult(), static_cast<int>(TTranscodeResult::kStopped));

    // Every thread of the run, the encoder's and decoder's included, has ended.
    EXPECT_EQ(ThreadCount(), threadsBefore);
    transcoder.Free();
    EXPECT_EQ(ThreadCount(), threadsBefore);
}

// There is no call to Stop here: leaving the inner scope while the run goes on must end its
// threads and remove the partial file.
TEST_F(TranscoderTest, FreeingARunningTranscoderStopsItFirst) {
    const fs::path output = m_dir / "freed";
    const std::size_t threadsBefore = ThreadCountAtRest();
    {
        CTranscoder transcoder;
        transcoder->SetInputFile(Wide(LongClip()).c_str());
        transcoder->SetOutputFile(Wide(output).c_str());
        ASSERT_EQ(transcoder->Start(), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_FALSE(fs::exists(output));
    EXPECT_EQ(ThreadCount(), threadsBefore);
}

// The input is named once and must last through both runs, while the settings and the output name
// change between them.
TEST_F(TranscoderTest, ASecondStartAfterAFinishedRunRunsAgainWithTheNewSettings) {
    CTranscoder transcoder;
    transcoder->SetInputFile(Wide(ShortClip()).c_str());
    const struct {
        const char* name;
        int width;
        const char* size;
    } runs[] = {{"first", 160, "160,120"}, {"second", 240, "240,180"}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        // On the second pass this returns the first run's settings, which does no harm because
        // both size words are overwritten.
        TCUDASettings settings = Defaults(*transcoder.Get());
        settings.words[3] = run.width;
        settings.words[4] = run.width * 3 / 4;
        transcoder->SetSettings(&settings);
        transcoder->SetOutputFile(Wide(m_dir / run.name).c_str());
        ASSERT_EQ(transcoder->Start(), 0);
        // Catches state left over from the run before: if the second Start didn't clear the
        // finished flag and the 0 result, the transcoder would claim success before its new file
        // exists.
        EXPECT_FALSE(transcoder->IsFinished() && transcoder->GetResult() == 0 &&
                     !fs::exists(m_dir / run.name));
        ExpectRisingToOne(PollToEnd(*transcoder.Get()));
        EXPECT_EQ(transcoder->GetResult(), 0);
        EXPECT_EQ(PictureSize(m_dir / run.name), run.size);
    }
    EXPECT_TRUE(fs::exists(m_dir / "first"));
}

// Start needs both names, and an empty or null output name counts as none. A refused start is not
// a run, so IsFinished stays false.
TEST_F(TranscoderTest, StartWithoutBothNamesIsRefused) {
    CTranscoder transcoder;
    EXPECT_EQ(transcoder->Start(), static_cast<int>(TStartResult::kNoFiles));
    transcoder->SetInputFile(Wide(ShortClip()).c_str());
    EXPECT_EQ(transcoder->Start(), static_cast<int>(TStartResult::kNoFiles));
    transcoder->SetOutputFile(L"");
    EXPECT_EQ(transcoder->Start(), static_cast<int>(TStartResult::kNoFiles));
    transcoder->SetOutputFile(nullptr);
    EXPECT_EQ(transcoder->Start(), static_cast<int>(TStartResult::kNoFiles));
    EXPECT_FALSE(transcoder->IsFinished());
}

// Each failure is reported by its code, and leaves nothing at the output's name, not even the
// empty file the caller made for it.
TEST_F(TranscoderTest, FailuresAreReportedAndLeaveNoFile) {
    const fs::path damaged = m_dir / "damaged.mp4";
    {
        std::ofstream out(damaged, std::ios::binary);
        // A fixed seed gives the same 64 KiB of noise each time.
        std::mt19937 random(7);
        for (int i = 0; i < 64 * 1024; ++i) out.put(static_cast<char>(random()));
    }
    const fs::path audioOnly = fixtures::Media(
        "gpu_lib_sine_2s.wav", "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2");
    // A regular file used as a directory: nothing can be created beneath it.
    const fs::path aFile = m_dir / "a-file";
    std::ofstream(aFile) << "x";

    const struct {
        const char* name;
        fs::path input;
        fs::path output;
        // False where the file can't be made, and where the output is the input, since opening the
        // clip for writing would empty it.
        bool callerMadeOutput;
        int word;  // a settings word to spoil, or -1
        int value;
        TTranscodeResult result;
    } cases[] = {
        {"missing input", m_dir / "absent.mp4", m_dir / "out1", true, -1, 0,
         TTranscodeResult::kInputUnreadable},
        {"damaged input", damaged, m_dir / "out2", true, -1, 0, TTranscodeResult::kInputUnreadable},
        {"no video stream", audioOnly, m_dir / "out3", true, -1, 0,
         TTranscodeResult::kNoVideoStream},
        {"word 2 names the audio", ShortClip(), m_dir / "out4", true, 2, 1,
         TTranscodeResult::kNoVideoStream},
        {"word 2 past the streams", ShortClip(), m_dir / "out5", true, 2, 7,
         TTranscodeResult::kNoVideoStream},
        {"unwritable output", ShortClip(), aFile / "out6", false, -1, 0,
         TTranscodeResult::kOutputUnwritable},
        {"output in a missing directory", ShortClip(), m_dir / "none" / "out7", false, -1, 0,
         TTranscodeResult::kOutputUnwritable},
        {"output is the input", ShortClip(), ShortClip(), false, -1, 0,
         TTranscodeResult::kOutputUnwritable},
        {"unknown profile", ShortClip(), m_dir / "out9", true, 1, 3,
         TTranscodeResult::kBadSettings},
        {"frame rate without denominator", ShortClip(), m_dir / "out10", true, 20, 0,
         TTranscodeResult::kBadSettings},
        {"no bit rate", ShortClip(), m_dir / "out11", true, 13, 0, TTranscodeResult::kBadSettings},
    };
    const fs::path clip = ShortClip();
    const auto inputSize = fs::file_size(clip);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.callerMadeOutput) std::ofstream(c.output).flush();
        // A new transcoder for each case, so a spoiled word can't carry over into the next.
        CTranscoder transcoder;
        TCUDASettings settings = Defaults(*transcoder.Get());
        if (c.word >= 0) settings.words[c.word] = c.value;
        // The denominator counts only when a numerator is set, and that is 0 by default; without
        // the 25 here, the zero in word 20 would go unnoticed.
        if (c.word == 20) settings.words[19] = 25;
        transcoder->SetSettings(&settings);
        transcoder->SetInputFile(Wide(c.input).c_str());
        transcoder->SetOutputFile(Wide(c.output).c_str());
        // Even these runs start successfully: the failure is known only from GetResult once the
        // run has ended.
        ASSERT_EQ(transcoder->Start(), 0);
        PollToEnd(*transcoder.Get());
        EXPECT_EQ(transcoder->GetResult(), static_cast<int>(c.result));
        if (c.output != clip) {
            EXPECT_FALSE(fs::exists(c.output));
        }
        ASSERT_TRUE(fs::exists(clip)) << "the input is gone";
    }
    // The case that names the clip as its own output must leave it in place and not cut it short.
    EXPECT_EQ(fs::file_size(clip), inputSize);
    EXPECT_TRUE(fs::is_regular_file(aFile));
}

}  // namespace
}  // namespace gpu_test
