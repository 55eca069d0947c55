// The GPU lines of the log, through the in-tree bridge: the probe's ("CVT") and the road's
// ("NVT").
#include <algorithm>
#include <thread>

#include "bridge_fixture.h"
#include "com/bstr.h"
#include "gpu_road_fixture.h"
#include "muravel/guids.h"

namespace gpu_road_test {
namespace {

class GpuLogTest : public logging_test::BridgeFixture {
  protected:
    void SetUp() override {
        BridgeFixture::SetUp();
        StandIn().setDevice(true, 4000, false);
        StandIn().setRun(kCopyAtStart);
        m_cpu.emplace("MURAVEL_CPU_PERFORMANCE", "1000");
        logging_test::InstallBridge(m_commonFiles, logging_test::BuiltBridge());
        SetBridgeLevel(5);
        void* face = nullptr;
        ASSERT_EQ(CVideoConverter::CreateInstance(IID_IVideoConverter6, &face), S_OK);
        m_face = static_cast<IVideoConverter6*>(face);
        m_object = CVideoConverter::FromUnknown(m_face);
    }
    // The converter goes first, while the environment it was set up with still stands. The two
    // variables are then restored by hand, since as members they would otherwise last until after
    // the base class has torn down. m_face is null if SetUp stopped before the converter was made.
    void TearDown() override {
        if (m_face) m_face->Release();
        m_tools.reset();
        m_cpu.reset();
        BridgeFixture::TearDown();
    }
    void Initialize() {
        BSTR response = nullptr;
        ASSERT_EQ(m_object->Initialize(nullptr, &response), S_OK);
        SysFreeString(response);
    }
    bool Logged(const std::wstring& line) const {
        const std::vector<std::wstring> lines = LogLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // Counts the lines that hold `part` anywhere, each line once, whereas Logged wants the whole
    // line with its level, tag and spacing.
    int CountOf(const std::wstring& part) const {
        const std::vector<std::wstring> lines = LogLines();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const auto& line) {
            return line.find(part) != std::wstring::npos;
        }));
    }

    IVideoConverter6* m_face = nullptr;
    // The same converter as m_face, whose reference keeps it alive; it is not released separately
    // and must not be used after m_face is.
    CVideoConverter* m_object = nullptr;
    std::optional<CEnvironmentValue> m_cpu;
    std::optional<CEnvironmentValue> m_tools;
};

TEST_F(GpuLogTest, TheProbeLogsTheGpuItsRatioAndTheCpu) {
    // Real numbers are written as the log writes them: six significant digits.
    Initialize();
    EXPECT_TRUE(Logged(L"4 CVT    GPU 'Stand-in GPU' performance: 4000 U, ratio: *4.00000*"));
    EXPECT_TRUE(Logged(L"4 CVT *** nVidia CUDA GPU H.264 encoding is possible (Stand-in GPU)"));
    EXPECT_TRUE(Logged(L"4 CVT    CPU performance: 1000 U"));

    // Slower than the CPU: the GPU line, not the verdict; the CPU line always.
    StandIn().setDevice(true, 500, false);
    Initialize();
    EXPECT_TRUE(Logged(L"4 CVT    GPU 'Stand-in GPU' performance: 500 U, ratio: *0.500000*"));
    // The log keeps the lines of earlier probes, so the counts run over the whole test: this one
    // verdict is from the first probe, at ratio 4, and the second, at 0.5, added none.
    EXPECT_EQ(CountOf(L"encoding is possible"), 1);
    StandIn().setDevice(false, 500, false);
    Initialize();
    // Three probes give three CPU lines, the last of them without a device. That probe writes no
    // GPU line, so the 500 U line is still there only once.
    EXPECT_EQ(CountOf(L"CPU performance: 1000 U"), 3);
    EXPECT_EQ(CountOf(L"performance: 500 U"), 1);
}

TEST_F(GpuLogTest, AMuxWithoutClosingStatisticsLogsTheToolsFailure) {
    const fs::path dir = m_dir / "tools";
    stand_in::InstallTool(
        dir, "ffmpeg", "ffmpeg version 5.1",
        {stand_in::Line({"say", "nothing muxed"}), stand_in::Line({"exit", "1"})});
    m_tools.emplace("MURAVEL_TOOLS_DIR", dir.string());

    ASSERT_EQ(m_object->Open(conversion_test::Name(conversion_test::H264Clip()).Get()), S_OK);
    Initialize();
    // This has to follow Initialize, which takes the host's permission back.
    ASSERT_EQ(m_object->SetProperty(1, 1), S_OK);
    ASSERT_EQ(m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_H264_MAIN, 320, 240, 25, 400000),
              S_OK);
    ASSERT_EQ(m_object->SetOutputAudioFormat(ORV_AUDIO_FORMAT_AAC, 96000, 0, 0), S_OK);
    ASSERT_EQ(m_object->Save(conversion_test::Name(m_dir / "out.mp4").Get()), S_OK);
    double time = 0;
    TORVConverterErrorCode code = ORV_CONVERTER_ERROR_SUCCESS;
    // Polling ends when the call returns something other than S_OK; the deadline keeps a
    // conversion that never ends from hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (m_object->GetTimeProcessedEx(&time, &code) == S_OK &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(m_object->Close(), S_OK);
    EXPECT_TRUE(Logged(L"5 NVT <== SaveWithCUDA"));
    EXPECT_TRUE(Logged(L"5 NVT ==> SaveWithCUDA"));
    EXPECT_TRUE(Logged(L"2 NVT FFMpeg error detected."));
    // Passes whether the tool's newline is kept inside the logged line or not.
    EXPECT_TRUE(Logged(L"5 NVT nothing muxed\n") || CountOf(L"NVT nothing muxed") == 1);
}

// Once Close has let a GPU conversion go before any poll told its end, the polls say the end
// without a word (as the GPU road would) until the next probe; one whose end a poll told leaves
// them to the process road, which logs it.
TEST_F(GpuLogTest, ThePollsAfterCloseTellTheEndAsTheClosedRoadLeftIt) {
    const std::wstring processEnd = L"4 CVT [GetTimeProcessedEx] 'pEXE' is null. Finished?";
    const auto pollOnce = [&] {
        double time = 0;
        TORVConverterErrorCode code = ORV_CONVERTER_ERROR_SUCCESS;
        EXPECT_EQ(m_object->GetTimeProcessedEx(&time, &code), S_OK);
        EXPECT_EQ(code, ORV_CONVERTER_ERROR_SUCCESS);
        return time;
    };
    const auto save = [&](int run) {
        StandIn().setRun(run);
        Initialize();
        ASSERT_EQ(m_object->SetProperty(1, 1), S_OK);
        ASSERT_EQ(m_object->Save(conversion_test::Name(m_dir / "out.mp4").Get()), S_OK);
        ASSERT_NE(m_object->Road(), nullptr);
        ASSERT_TRUE(m_object->Road()->UsesGpuDevice());
    };
    ASSERT_EQ(m_object->Open(conversion_test::Name(conversion_test::H264Clip()).Get()), S_OK);
    ASSERT_EQ(m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_H264_MAIN, 320, 240, 25, 400000),
              S_OK);
    ASSERT_EQ(m_object->SetOutputAudioFormat(ORV_AUDIO_FORMAT_AAC, 96000, 0, 0), S_OK);

    // Closed while the GPU encodes.
    save(kWorker);
    EXPECT_EQ(m_object->Close(), S_OK);
    EXPECT_EQ(pollOnce(), -1.0);
    EXPECT_EQ(pollOnce(), -1.0);
    EXPECT_EQ(CountOf(processEnd), 0);
    // A new probe forgets the closed conversion, though the GPU road is allowed and usable.
    Initialize();
    ASSERT_EQ(m_object->SetProperty(1, 1), S_OK);
    EXPECT_EQ(pollOnce(), -1.0);
    EXPECT_EQ(CountOf(processEnd), 1);

    // Closed after a poll told the end.
    save(kCopyAtStart);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (pollOnce() != -1.0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(m_object->Close(), S_OK);
    EXPECT_EQ(pollOnce(), -1.0);
    EXPECT_EQ(CountOf(processEnd), 2);
}

}  // namespace
}  // namespace gpu_road_test
