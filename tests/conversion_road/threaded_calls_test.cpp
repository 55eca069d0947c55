// One converter called from many threads at once, outside its contract (the host's one thread):
// polls racing Close and Save must answer as a single thread's would, and nothing may corrupt
// memory or hang. Run under the sanitizers, these tests catch the races themselves.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "conversion_fixture.h"

namespace conversion_test {
namespace {

constexpr int kPollers = 16;

// What the pollers saw that no single thread's poll may give.
struct TPollFaults {
    std::atomic<int> failedCalls{0};  // a poll that did not answer S_OK
    std::atomic<int> badTimes{0};     // a time neither the end (-1) nor a media time (>= 0)
    std::atomic<int> badCodes{0};     // an error code from a conversion that cannot fail
    std::atomic<long> polls{0};
};

// Threads that poll one converter with each of its three polls until they are stopped.
class CPollers {
  public:
    explicit CPollers(CVideoConverter& converter) {
        for (int i = 0; i < kPollers; ++i)
            m_threads.emplace_back([this, &converter, i] { Run(converter, i); });
    }
    CPollers(const CPollers&) = delete;
    CPollers& operator=(const CPollers&) = delete;
    ~CPollers() { Stop(); }

    void Stop() {
        m_stop.store(true);
        for (std::thread& thread : m_threads)
            if (thread.joinable()) thread.join();
    }
    const TPollFaults& Faults() const { return m_faults; }

  private:
    void Run(CVideoConverter& converter, int which) {
        while (!m_stop.load()) {
            double time = 0;
            TORVConverterErrorCode code = ORV_CONVERTER_ERROR_SUCCESS;
            HRESULT hr = S_OK;
            switch ((which + m_faults.polls.fetch_add(1)) % 3) {
                case 0:
                    hr = converter.GetTimeProcessedEx(&time, &code);
                    break;
                case 1:
                    hr = converter.GetTimeProcessed(&time);
                    break;
                default:
                    hr = converter.GetConverterLastError(&code);
                    break;
            }
            if (hr != S_OK) ++m_faults.failedCalls;
            if (time != -1.0 && time < 0) ++m_faults.badTimes;
            if (code != ORV_CONVERTER_ERROR_SUCCESS) ++m_faults.badCodes;
            std::this_thread::yield();
        }
    }

    std::atomic<bool> m_stop{false};
    TPollFaults m_faults;
    std::vector<std::thread> m_threads;
};

void ExpectNoFaults(const TPollFaults& faults) {
    EXPECT_GT(faults.polls.load(), 0);
    EXPECT_EQ(faults.failedCalls.load(), 0);
    EXPECT_EQ(faults.badTimes.load(), 0);
    EXPECT_EQ(faults.badCodes.load(), 0);
}

// The output of a whole conversion of the two-second clip: its video and audio, its length.
void ExpectWholeConversion(const fs::path& output) {
    const nlohmann::json probe = Probe(output);
    ASSERT_FALSE(probe.empty()) << output << " is missing or unreadable";
    EXPECT_EQ(StreamsOf(probe, "video").size(), 1u);
    EXPECT_EQ(StreamsOf(probe, "audio").size(), 1u);
    EXPECT_NEAR(std::stod(probe["format"]["duration"].get<std::string>()), 2.0, 0.3);
}

class ThreadedCallsTest : public ConversionTest {
  protected:
    void SetUp() override {
        ConversionTest::SetUp();
        ASSERT_EQ(OpenFile(H264Clip()), S_OK);
        ASSERT_EQ(m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_MPEG4, 320, 240, 25, 400000),
                  S_OK);
        ASSERT_EQ(m_object->SetOutputAudioFormat(ORV_AUDIO_FORMAT_AAC, 96000, 44100, 2), S_OK);
    }
};

TEST_F(ThreadedCallsTest, PollsRacingCloseThenASaveAgainPolledToTheEnd) {
    CPollers pollers(*m_object);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const fs::path cut = Output("cut" + std::to_string(round) + ".mp4");
        ASSERT_EQ(Save(cut), S_OK);
        HRESULT closed = E_FAIL;
        std::thread closer([&] { closed = m_object->Close(); });
        closer.join();
        EXPECT_EQ(closed, S_OK);
        ExpectNothingOrPlayable(cut);

        const fs::path whole = Output("whole" + std::to_string(round) + ".mp4");
        ASSERT_EQ(Save(whole), S_OK);
        const TPollResult result = PollToEnd();
        EXPECT_TRUE(result.ended);
        EXPECT_TRUE(result.codes.empty());
        ExpectWholeConversion(whole);
        EXPECT_TRUE(TempDirectoryEmpty());
    }
    pollers.Stop();
    ExpectNoFaults(pollers.Faults());
    EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_SUCCESS);
}

TEST_F(ThreadedCallsTest, SavesFromAnotherThreadWhileOthersPollEachReplaceTheLast) {
    CPollers pollers(*m_object);
    // Each Save closes the one before; the last one runs to its end.
    std::vector<HRESULT> saved;
    std::thread saver([&] {
        for (int i = 0; i < 4; ++i) saved.push_back(Save(Output("out.mp4")));
    });
    saver.join();
    EXPECT_EQ(saved, std::vector<HRESULT>(4, S_OK));
    const TPollResult result = PollToEnd();
    EXPECT_TRUE(result.ended);
    EXPECT_TRUE(result.codes.empty());
    pollers.Stop();
    ExpectNoFaults(pollers.Faults());
    ExpectWholeConversion(Output("out.mp4"));
    EXPECT_TRUE(TempDirectoryEmpty());
}

TEST_F(ThreadedCallsTest, OpenAndSaveFrameRacingPollsAndCloseKeepTheirAnswers) {
    CPollers pollers(*m_object);
    ASSERT_EQ(Save(Output("out.mp4")), S_OK);
    HRESULT opened = E_FAIL, framed = E_FAIL, closed = E_FAIL;
    std::thread opener([&] { opened = OpenFile(H264Clip()); });
    std::thread framer([&] { framed = m_object->SaveFrame(Name(Output("frame.jpg")).Get(), 1.0); });
    std::thread closer([&] { closed = m_object->Close(); });
    opener.join();
    framer.join();
    closer.join();
    EXPECT_EQ(opened, S_OK);
    EXPECT_EQ(framed, S_OK);
    EXPECT_EQ(closed, S_OK);
    EXPECT_EQ(m_object->Close(), S_OK);
    pollers.Stop();
    ExpectNoFaults(pollers.Faults());
    const nlohmann::json frame = Probe(Output("frame.jpg"));
    ASSERT_EQ(StreamsOf(frame, "video").size(), 1u);
    EXPECT_EQ(StreamsOf(frame, "video")[0]["width"], 320);
    EXPECT_TRUE(TempDirectoryEmpty());
}

// With no road held every poll reads the settings and the tags; setters and getters racing it
// leave the settings of the last call for the Save after them.
TEST_F(ThreadedCallsTest, SettersAndGettersRacingIdlePollsLeaveTheLastSettingsToTheSave) {
    CPollers pollers(*m_object);
    std::thread setter([&] {
        for (int i = 0; i < 300; ++i) {
            const com::CBstr title(std::u16string(u"title ") + char16_t(u'0' + i % 10));
            EXPECT_EQ(m_object->put_Title(title.Get()), S_OK);
            EXPECT_EQ(m_object->put_Year(2000 + i), S_OK);
            EXPECT_EQ(m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_MPEG4, 320, 240, 25, 400000),
                      S_OK);
            EXPECT_EQ(m_object->SetOutputAudioFormat(ORV_AUDIO_FORMAT_AAC, 96000, 44100, 2), S_OK);
        }
    });
    std::thread getter([&] {
        for (int i = 0; i < 300; ++i) {
            com::CBstr title;
            EXPECT_EQ(m_object->get_Title(title.Receive()), S_OK);
            double duration = 0;
            EXPECT_EQ(m_object->get_Duration(&duration), S_OK);
            TORVAudioStreamOptions audio{};
            EXPECT_EQ(m_object->GetInputAudioStream(0, &audio), S_OK);
        }
    });
    setter.join();
    getter.join();
    ASSERT_EQ(m_object->put_Title(com::CBstr(u"The last title").Get()), S_OK);
    ASSERT_EQ(Save(Output("tagged.mp4")), S_OK);
    const TPollResult result = PollToEnd();
    EXPECT_TRUE(result.ended);
    pollers.Stop();
    ExpectNoFaults(pollers.Faults());
    ExpectWholeConversion(Output("tagged.mp4"));
    const nlohmann::json probe = Probe(Output("tagged.mp4"));
    EXPECT_EQ(probe["format"]["tags"].value("title", ""), "The last title");
}

}  // namespace
}  // namespace conversion_test
