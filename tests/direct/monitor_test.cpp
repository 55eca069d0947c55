// The progress monitor on real conversions: what the host's callback hears, in which order, and
// what GetProgress and GetLastErrorCode tell meanwhile and afterwards.
#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "direct_fixture.h"
#include "platform/path_text.h"
#include "platform/scratch.h"

namespace direct_test {
namespace {

using Events = std::vector<TEvent>;

// ffprobe's duration of a file in seconds, -1 when it cannot tell.
double ProbedDuration(const fs::path& file) {
    int status = 0;
    const std::string text = fixtures::Run(
        fixtures::Tool("ffprobe") + " -v error -show_entries format=duration -of csv=p=0 " +
            fixtures::Quoted(file),
        &status);
    return status == 0 && !text.empty() ? std::stod(text) : -1;
}

// A copy of `clean` with a stretch of 64 bytes in every 300 after the first 4000 overwritten.
fs::path Damaged(const fs::path& clean, const fs::path& copy) {
    std::ifstream in(clean, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::mt19937 random(7);
    for (std::size_t at = 4000; at + 2000 < bytes.size(); at += 300)
        for (std::size_t i = 0; i < 64; ++i) bytes[at + i] = static_cast<char>(random());
    std::ofstream(copy, std::ios::binary) << bytes;
    return copy;
}

TEST_F(DirectEntryTest, AFinishedConversionIsStartedThenFinishedWithProgressRisingToTheEnd) {
    ASSERT_EQ(T().Open(platform::PathUtf8(Clip()).c_str()), 0);
    double duration = 0;
    EXPECT_EQ(T().GetDuration(&duration), 0);
    EXPECT_NEAR(duration, 2.0, 0.1);
    AskForMpeg4();
    CRecordingCallback callback;
    ASSERT_EQ(T().Save(platform::PathUtf8(Output("out.mp4")).c_str(), &callback), 0);

    // The host reads the progress while the monitor runs: fractions of the input, never
    // falling, until the end turns it into -1, which it is by the time OnFinished has come (the
    // read after the host has seen OnFinished is the last one).
    std::vector<double> seen;
    for (;;) {
        const bool finished = !callback.Events().empty() && callback.Events().back() == kFinished;
        double fraction = 0;
        EXPECT_EQ(T().GetProgress(&fraction), 0);
        if (seen.empty() || seen.back() != fraction) seen.push_back(fraction);
        if (finished || seen.size() > 10000) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(callback.WaitForFinished());
    EXPECT_EQ(callback.Events(), (Events{kStarted, kFinished}));
    double fraction = 0;
    EXPECT_EQ(T().GetProgress(&fraction), 0);
    EXPECT_EQ(fraction, -1.0);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), -1.0);
    for (std::size_t i = 0; i + 1 < seen.size(); ++i) {
        EXPECT_GE(seen[i], 0.0);
        EXPECT_LE(seen[i], 1.05);
        if (seen[i + 1] != -1.0) {
            EXPECT_LE(seen[i], seen[i + 1]);
        }
    }
    EXPECT_EQ(T().GetLastErrorCode(), ORV_CONVERTER_ERROR_SUCCESS);
    EXPECT_NEAR(ProbedDuration(Output("out.mp4")), 2.0, 0.2);
    EXPECT_EQ(T().Close(), S_OK);
    EXPECT_EQ(Free(), 0u);
}

TEST_F(DirectEntryTest, ADecodeFailureIsReportedBeforeTheMonitorFinishes) {
    const fs::path clean =
        fixtures::Media("direct_to_damage.mp3", "-f lavfi -i sine=sample_rate=44100:duration=20");
    ASSERT_EQ(T().Open(platform::PathUtf8(Damaged(clean, Output("damaged.mp3"))).c_str()), 0);
    EXPECT_EQ(T().SetOutputVideoFormat(ORV_VIDEO_FORMAT_UNKNOWN, 0, 0, 0, 0), 0);
    EXPECT_EQ(T().SetOutputAudioFormat(ORV_AUDIO_FORMAT_AAC, 64000, 44100, 1), 0);
    CRecordingCallback callback;
    ASSERT_EQ(T().Save(platform::PathUtf8(Output("out.mp4")).c_str(), &callback), 0);
    ASSERT_TRUE(callback.WaitForFinished());
    EXPECT_EQ(callback.Events(),
              (Events{kStarted, Error(ORV_CONVERTER_ERROR_DECODE_FAILED), kFinished}));
    EXPECT_EQ(T().GetLastErrorCode(), ORV_CONVERTER_ERROR_DECODE_FAILED);

    // The next Open clears the code.
    ASSERT_EQ(T().Open(platform::PathUtf8(Clip()).c_str()), 0);
    EXPECT_EQ(T().GetLastErrorCode(), ORV_CONVERTER_ERROR_SUCCESS);
}

#if !defined(_WIN32)
// Only ffmpeg where the tools are looked for: the Windows build's module has lame beside it.
TEST_F(DirectEntryTest, AnMp3EncoderThatCannotStartIsReportedOnce) {
    // Both inputs made while the whole PATH still holds.
    const fs::path wav =
        fixtures::Media("direct_pcm.wav",
                        "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 -ac 2 "
                        "-c:a pcm_s16le");
    const fs::path clip = Clip();
    std::string ffmpeg = fixtures::ToolPath("ffmpeg").string();
    while (!ffmpeg.empty() && (ffmpeg.back() == '\n' || ffmpeg.back() == '\r')) ffmpeg.pop_back();
    ASSERT_FALSE(ffmpeg.empty());
    const fs::path tools = m_dir / "only-ffmpeg";
    fs::create_directories(tools);
    fs::create_symlink(ffmpeg, tools / "ffmpeg");
    platform_test::ScopedEnv path("PATH", tools.string().c_str());
    platform_test::ScopedEnv toolsDir("MURAVEL_TOOLS_DIR", nullptr);

    // A WAV input goes straight to the encoder; any other passes through the WAV stage first,
    // and the encoder fails to start once that stage has ended.
    CRecordingCallback callbacks[2];
    const fs::path inputs[2] = {wav, clip};
    for (int i = 0; i < 2; ++i) {
        const fs::path& input = inputs[i];
        CRecordingCallback& callback = callbacks[i];
        SCOPED_TRACE(input.filename().string());
        ASSERT_EQ(T().Open(platform::PathUtf8(input).c_str()), 0);
        EXPECT_EQ(T().SetOutputVideoFormat(ORV_VIDEO_FORMAT_UNKNOWN, 0, 0, 0, 0), 0);
        EXPECT_EQ(T().SetOutputAudioFormat(ORV_AUDIO_FORMAT_MP3, 128000, 44100, 2), 0);
        ASSERT_EQ(T().Save(platform::PathUtf8(Output("out.mp3")).c_str(), &callback), 0);
        ASSERT_TRUE(callback.WaitForFinished());
        EXPECT_EQ(callback.Events(),
                  (Events{kStarted, Error(ORV_CONVERTER_ERROR_INTERNAL), kFinished}));
        EXPECT_EQ(T().GetLastErrorCode(), ORV_CONVERTER_ERROR_INTERNAL);
        EXPECT_FALSE(fs::exists(Output("out.mp3")));
        EXPECT_EQ(T().Close(), S_OK);
    }
    // The monitors are joined before their callbacks go.
    EXPECT_EQ(Free(), 0u);
}
#endif

TEST_F(DirectEntryTest, StopMonitorBeforeTheFirstCycleFinishesWithoutAnyProgressQuery) {
    ASSERT_EQ(T().Open(platform::PathUtf8(Clip()).c_str()), 0);
    AskForMpeg4();
    CRecordingCallback callback;
    callback.HoldStart();
    ASSERT_EQ(T().Save(platform::PathUtf8(Output("out.mp4")).c_str(), &callback), 0);
    ASSERT_TRUE(callback.WaitForEvents(1));  // the monitor waits inside OnStarted
    EXPECT_EQ(T().StopMonitor(), 0);
    callback.ReleaseStart();
    ASSERT_TRUE(callback.WaitForFinished());
    EXPECT_EQ(callback.Events(), (Events{kStarted, kFinished}));
    double fraction = -5;
    EXPECT_EQ(T().GetProgress(&fraction), 0);
    EXPECT_EQ(fraction, 0.0);
    // The conversion itself was not stopped: Close ends it.
    EXPECT_EQ(T().Close(), S_OK);
}

TEST_F(DirectEntryTest, FreeingDuringAConversionEndsTheMonitorBeforeItReturns) {
    ASSERT_EQ(T().Open(platform::PathUtf8(Clip()).c_str()), 0);
    AskForMpeg4();
    auto callback = std::make_unique<CRecordingCallback>();
    ASSERT_EQ(T().Save(platform::PathUtf8(Output("out.mp4")).c_str(), callback.get()), 0);
    EXPECT_EQ(Free(), 0u);
    // Nothing may call the callback any more: it goes now.
    const Events events = callback->Events();
    callback.reset();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), kStarted);
    EXPECT_EQ(events.back(), kFinished);
    EXPECT_EQ(std::count(events.begin(), events.end(), kFinished), 1);
}

// Frees the transcoder from inside OnStarted, which must be refused.
class CFreeingCallback final : public IMediaTranscoderCallback {
  public:
    CFreeingCallback(FreeMediaTranscoderFunction* free, IMediaTranscoder* transcoder)
        : m_free(free), m_transcoder(transcoder) {}
    void OnError(int errorCode) override { recorder.OnError(errorCode); }
    void OnReserved() override {}
    void OnStarted() override {
        freeResult = m_free(m_transcoder);
        recorder.OnStarted();
    }
    void OnFinished() override { recorder.OnFinished(); }

    CRecordingCallback recorder;
    unsigned long freeResult = 99;

  private:
    FreeMediaTranscoderFunction* m_free;
    IMediaTranscoder* m_transcoder;
};

TEST_F(DirectEntryTest, FreeingFromInsideACallbackIsRefusedAndTheMonitorGoesOn) {
    ASSERT_EQ(T().Open(platform::PathUtf8(Clip()).c_str()), 0);
    AskForMpeg4();
    CFreeingCallback callback(m_module->free, &T());
    ASSERT_EQ(T().Save(platform::PathUtf8(Output("out.mp4")).c_str(), &callback), 0);
    ASSERT_TRUE(callback.recorder.WaitForFinished());
    EXPECT_EQ(callback.freeResult, 1u);
    EXPECT_EQ(callback.recorder.Events(), (Events{kStarted, kFinished}));
    EXPECT_NEAR(ProbedDuration(Output("out.mp4")), 2.0, 0.2);
    EXPECT_EQ(Free(), 0u);
}

TEST_F(DirectEntryTest, EachSaveStartsItsOwnMonitorAndANullCallbackIsAllowed) {
    ASSERT_EQ(T().Open(platform::PathUtf8(Clip()).c_str()), 0);
    AskForMpeg4();
    ASSERT_EQ(T().Save(platform::PathUtf8(Output("silent.mp4")).c_str(), nullptr), 0);
    double fraction = 0;
    // Without a callback the host watches the progress alone.
    while (T().GetProgress(&fraction) == 0 && fraction != -1.0)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(fraction, -1.0);
    EXPECT_NEAR(ProbedDuration(Output("silent.mp4")), 2.0, 0.2);

    CRecordingCallback callback;
    ASSERT_EQ(T().Save(platform::PathUtf8(Output("second.mp4")).c_str(), &callback), 0);
    ASSERT_TRUE(callback.WaitForFinished());
    EXPECT_EQ(callback.Events(), (Events{kStarted, kFinished}));
    EXPECT_NEAR(ProbedDuration(Output("second.mp4")), 2.0, 0.2);
}

// The monitor polls from its own thread while the host closes from its thread and other
// threads read the progress: each Close ends the monitor's run, the next Save runs to its end.
TEST_F(DirectEntryTest, TheHostClosingWhileTheMonitorAndOtherThreadsPollEndsEachRun) {
    ASSERT_EQ(T().Open(platform::PathUtf8(Clip()).c_str()), 0);
    AskForMpeg4();
    std::atomic<bool> stop{false};
    std::atomic<int> faults{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 16; ++i)
        readers.emplace_back([&] {
            while (!stop.load()) {
                double value = 0;
                if (T().GetProgress(&value) != 0 || (value < 0 && value != -1.0)) ++faults;
                if (T().GetDuration(&value) != 0) ++faults;
                if (T().GetLastErrorCode() != ORV_CONVERTER_ERROR_SUCCESS) ++faults;
                std::this_thread::yield();
            }
        });
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        CRecordingCallback closed;
        ASSERT_EQ(T().Save(platform::PathUtf8(Output("cut.mp4")).c_str(), &closed), 0);
        EXPECT_EQ(T().Close(), S_OK);
        ASSERT_TRUE(closed.WaitForFinished());
        EXPECT_EQ(closed.Events(), (Events{kStarted, kFinished}));

        CRecordingCallback whole;
        const fs::path output = Output("whole" + std::to_string(round) + ".mp4");
        ASSERT_EQ(T().Save(platform::PathUtf8(output).c_str(), &whole), 0);
        ASSERT_TRUE(whole.WaitForFinished());
        EXPECT_EQ(whole.Events(), (Events{kStarted, kFinished}));
        EXPECT_NEAR(ProbedDuration(output), 2.0, 0.2);
    }
    stop.store(true);
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(faults.load(), 0);
    EXPECT_EQ(T().Close(), S_OK);
    EXPECT_EQ(Free(), 0u);
}

TEST_F(DirectEntryTest, ASaveThatCannotStartGivesMinusOneAndStartsNoMonitor) {
    ASSERT_EQ(T().Open(platform::PathUtf8(Clip()).c_str()), 0);
    EXPECT_EQ(T().SetOutputVideoFormat(99, 320, 240, 25, 400000), 0);
    CRecordingCallback callback;
    EXPECT_EQ(T().Save(platform::PathUtf8(Output("a.mp4")).c_str(), &callback), -1);
    EXPECT_EQ(Free(), 0u);  // would wait for a monitor, had one been started
    EXPECT_TRUE(callback.Events().empty());
    EXPECT_FALSE(fs::exists(Output("a.mp4")));
}

}  // namespace
}  // namespace direct_test
