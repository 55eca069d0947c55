// IOrvIntegrator: the host's switch and the probe of the GPU library (the stand-in beside the
// test program), and the transcoder's life on the converter.
#include "com/bstr.h"
#include "gpu/cpu_estimate.h"
#include "gpu/gpu_device.h"
#include "gpu_road_fixture.h"

namespace gpu_road_test {
namespace {

class GpuProbeTest : public GpuRoadTest {
  protected:
    HRESULT Initialize(const char16_t* request = nullptr, std::u16string* response = nullptr) {
        com::CBstr text(request ? std::u16string_view(request) : std::u16string_view());
        BSTR answer = nullptr;
        // A null request is passed on as null, not as an empty BSTR, so the two stay distinct
        // calls.
        const HRESULT result = m_object->Initialize(request ? text.Get() : nullptr, &answer);
        // A null answer reads as empty text. The copy is taken by length before the BSTR, which
        // the caller owns, is freed.
        if (response) *response = answer ? std::u16string(answer, SysStringLen(answer)) : u"";
        SysFreeString(answer);
        return result;
    }
};

TEST_F(GpuProbeTest, TheHostsSwitchIsParameterOneAlone) {
    // The steps share one converter, so each starts from the permission the last one left.
    // Parameters 2 and 0 carry the value opposite to the current state: after {1, 5}, {2, 0} would
    // show up as false if it were obeyed. Any nonzero value allows, -1 included.
    const struct {
        INT param, value;
        bool allowedAfter;
    } steps[] = {{1, 5, true},  {2, 0, true},  {1, 0, false},
                 {2, 1, false}, {0, 1, false}, {1, -1, true}};
    for (const auto& s : steps) {
        SCOPED_TRACE(::testing::Message() << s.param << ", " << s.value);
        EXPECT_EQ(m_object->SetProperty(s.param, s.value), S_OK);
        EXPECT_EQ(m_object->m_bGpuAllowed, s.allowedAfter);
    }
    // Initialize takes the permission back.
    EXPECT_EQ(Initialize(), S_OK);
    EXPECT_FALSE(m_object->m_bGpuAllowed);
}

TEST_F(GpuProbeTest, WithoutAResponseItChangesNothing) {
    ASSERT_EQ(m_object->SetProperty(1, 1), S_OK);
    EXPECT_EQ(m_object->Initialize(nullptr, nullptr), E_POINTER);
    EXPECT_TRUE(m_object->m_bGpuAllowed);
    // Still no transcoder: the refused call returned before probing. The device object itself
    // exists even before the first probe.
    EXPECT_EQ(m_object->GpuDevice()->Transcoder(), nullptr);
}

TEST_F(GpuProbeTest, TheRatioDecidesAndTheTranscoderStaysWhenTheGpuIsSlower) {
    // The CPU figure is 1000 here, so 1000 / 1000 = 1 is just enough and 999 / 1000 falls short. A
    // transcoder can exist without being usable: it is kept when the GPU is slower or gives no
    // information, and is absent only when there is no device.
    const struct {
        const char* what;
        bool available;
        std::uint32_t performance;
        bool infoFails;
        bool transcoder, usable;
    } cases[] = {
        {"four times the CPU", true, 4000, false, true, true},
        {"as fast as the CPU", true, 1000, false, true, true},
        {"slower", true, 999, false, true, false},
        {"no information", true, 4000, true, true, false},
        {"no device", false, 4000, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StandIn().setDevice(c.available, c.performance, c.infoFails);
        ASSERT_EQ(Initialize(), S_OK);
        const gpu::CGpuDevice* const device = m_object->GpuDevice();
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->Transcoder() != nullptr, c.transcoder);
        EXPECT_EQ(device->Usable(), c.usable);
        EXPECT_EQ(device->CanEncode(ORV_VIDEO_FORMAT_H264_MAIN), c.usable);
    }
}

TEST_F(GpuProbeTest, EachTranscoderIsHandedBackOnce) {
    const int before = StandIn().liveTranscoders();
    ASSERT_EQ(Initialize(), S_OK);
    EXPECT_EQ(StandIn().liveTranscoders(), before + 1);
    // A second probe hands the first transcoder back.
    ASSERT_EQ(Initialize(), S_OK);
    EXPECT_EQ(StandIn().liveTranscoders(), before + 1);
    m_face->Release();
    // The released pointer is cleared because this test has given up its reference.
    m_face = nullptr;
    EXPECT_EQ(StandIn().liveTranscoders(), before);
}

TEST_F(GpuProbeTest, ASecondProbeDuringAGpuConversionStopsItFirst) {
    // The worker run keeps encoding after Save returns, so the second probe meets a live
    // conversion.
    StandIn().setRun(kWorker);
    ASSERT_EQ(OpenFile(conversion_test::H264Clip()), S_OK);
    AllowGpu();
    SetFormats(ORV_VIDEO_FORMAT_H264_MAIN, 320, 240, 25, 400000);
    ASSERT_EQ(Save(Output("out.mp4")), S_OK);
    EXPECT_EQ(StandIn().liveWorkers(), 1);
    ASSERT_EQ(Initialize(), S_OK);
    // The worker must be gone before its transcoder is handed back. The road and its temporary
    // files go with it.
    EXPECT_EQ(StandIn().liveWorkers(), 0);
    EXPECT_EQ(m_object->Road(), nullptr);
    EXPECT_EQ(TempFilesLeft(), 0);
}

TEST_F(GpuProbeTest, TheReportRequestAnswersWithTheFindings) {
    std::u16string response = u"unchanged";
    ASSERT_EQ(Initialize(u"anything", &response), S_OK);
    // A request other than the report's still succeeds, with an empty answer.
    EXPECT_EQ(response, u"");
    ASSERT_EQ(Initialize(kGpuReportRequest.data(), &response), S_OK);
    EXPECT_EQ(response,
              u"CUDA available: yes\nGPU: Stand-in GPU\nGPU performance: 4000 U\nRatio: 4\n"
              u"CPU performance: 1000 U\nGPU usable: yes\nGPU formats: 6 21 22 31 41 42\n");
    // Without a device the name, performance and ratio lines drop out, while the CPU figure and
    // the formats remain.
    StandIn().setDevice(false, 4000, false);
    ASSERT_EQ(Initialize(kGpuReportRequest.data(), &response), S_OK);
    EXPECT_EQ(response,
              u"CUDA available: no\nCPU performance: 1000 U\nGPU usable: no\n"
              u"GPU formats: 6 21 22 31 41 42\n");
}

TEST(CpuEstimateTest, ProcessorsTimesTheMeasuredFigureUnlessTheMachineSaysOtherwise) {
    // Zero processors count as one. A valid override replaces the whole product, so 16 with "2500"
    // gives 2500, not 40000. Zero, trailing letters, empty text and a number beyond 32 bits are
    // ignored, and the product is used.
    const struct {
        unsigned processors;
        const char* override;
        std::uint32_t expected;
    } cases[] = {
        {1, nullptr, kCpuRoadUnitsPerProcessor},
        {0, nullptr, kCpuRoadUnitsPerProcessor},
        {16, nullptr, 16 * kCpuRoadUnitsPerProcessor},
        // The old formula's product of a counter frequency wrapped; this one saturates.
        {4'000'000'000u, nullptr, 4'294'967'295u},
        {16, "2500", 2500},
        {16, "0", 16 * kCpuRoadUnitsPerProcessor},
        {16, "12x", 16 * kCpuRoadUnitsPerProcessor},
        {16, "", 16 * kCpuRoadUnitsPerProcessor},
        {16, "99999999999", 16 * kCpuRoadUnitsPerProcessor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.processors << " " << (c.override ? c.override : "-"));
        EXPECT_EQ(CpuPerformanceEstimate(c.processors, c.override), c.expected);
    }
}

}  // namespace
}  // namespace gpu_road_test
