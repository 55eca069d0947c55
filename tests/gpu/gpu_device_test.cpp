// The GPU device on its own, no converter around it: the probe of our GPU library of this build in
// its software mode (libx264 in place of the GPU's encoder), its findings, its report and its log
// lines, against CPU figures it beats and one it does not.
#include "gpu/gpu_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bridge_fixture.h"
#include "gpu/cpu_estimate.h"
#include "gpu/cuda_library.h"
#include "platform/environment.h"
#include "platform/text.h"

namespace {

constexpr const char* kSoftwareModeVariable = "MURAVEL_CUDA_SOFTWARE";

// The library of this build, bound once and kept: unloaded, it would leave the media libraries'
// allocations behind.
const gpu::CCudaLibrary& Library() {
    static const gpu::CCudaLibrary* const library = new gpu::CCudaLibrary(CUDA_TRANSCODER_LIBRARY);
    return *library;
}

// A real number as the report writes it, or with the log's trailing zeros.
std::wstring Real(double value, std::ios_base::fmtflags flags = {}) {
    std::wostringstream text;
    text.setf(flags);
    text << value;
    return text.str();
}

class GpuDeviceTest : public logging_test::BridgeFixture {
  protected:
    void SetUp() override {
        BridgeFixture::SetUp();
        SetBridgeLevel(5);
        m_logger = ConnectedLogger();
    }
    void TearDown() override {
        m_logger.reset();
        platform::SetEnvironmentVariable(kSoftwareModeVariable, "");
        platform::SetEnvironmentVariable(kCpuPerformanceVariable, "");
        BridgeFixture::TearDown();
    }
    int CountOf(const std::wstring& line) const {
        const std::vector<std::wstring> lines = LogLines();
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }

    std::unique_ptr<logger::CLoggerImpl> m_logger;
};

TEST_F(GpuDeviceTest, TheSoftwareEncoderIsUsableWhereItBeatsTheCpu) {
    const gpu::CCudaLibrary& library = Library();
    ASSERT_TRUE(library.IsLoaded()) << library.LoadError();
    ASSERT_TRUE(platform::SetEnvironmentVariable(kSoftwareModeVariable, "1"));
    const logs::CTaggedLog log(m_logger.get(), L"CVT");
    const struct {
        const char* cpu;  // the CPU's figure, in units
        bool usable;
    } cases[] = {{"1", true}, {"4000000000", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cpu);
        ASSERT_TRUE(platform::SetEnvironmentVariable(kCpuPerformanceVariable, c.cpu));
        const std::shared_ptr<const gpu::CGpuDevice> device = gpu::CGpuDevice::Probe(log, &library);
        ASSERT_NE(device->Transcoder(), nullptr);
        EXPECT_EQ(device->Usable(), c.usable);
        EXPECT_EQ(device->CanEncode(ORV_VIDEO_FORMAT_H264_MAIN), c.usable);
        EXPECT_FALSE(device->CanEncode(ORV_VIDEO_FORMAT_MPEG4));

        // The library describes the same encoder again (its figure is measured once).
        TCUDAInfo info{};
        ASSERT_TRUE(library.GetCUDAInfo(device->Transcoder(), &info));
        const std::wstring name = platform::AnsiToWide(info.szName);
        const std::wstring figure = std::to_wstring(info.nPerformance);
        const std::wstring cpu = platform::AnsiToWide(c.cpu);
        const double ratio = static_cast<double>(info.nPerformance) / std::stod(c.cpu);
        EXPECT_EQ(device->Report(), L"CUDA available: yes\nGPU: " + name + L"\nGPU performance: " +
                                        figure + L" U\nRatio: " + Real(ratio) +
                                        L"\nCPU performance: " + cpu + L" U\nGPU usable: " +
                                        (c.usable ? L"yes" : L"no") +
                                        L"\nGPU formats: 6 21 22 31 41 42\n");
        EXPECT_EQ(CountOf(L"4 CVT    GPU '" + name + L"' performance: " + figure + L" U, ratio: *" +
                          Real(ratio, std::ios_base::showpoint) + L"*"),
                  1);
        EXPECT_EQ(CountOf(L"4 CVT    CPU performance: " + cpu + L" U"), 1);
    }
    EXPECT_EQ(CountOf(L"4 CVT *** nVidia CUDA GPU H.264 encoding is possible (Software (libx264))"),
              1);
}

TEST_F(GpuDeviceTest, ADeviceNotProbedOffersNothing) {
    ASSERT_TRUE(platform::SetEnvironmentVariable(kSoftwareModeVariable, "1"));
    const gpu::CGpuDevice device(&Library());
    EXPECT_EQ(device.Transcoder(), nullptr);
    EXPECT_FALSE(device.Usable());
    EXPECT_FALSE(device.CanEncode(ORV_VIDEO_FORMAT_H264_MAIN));
}

}  // namespace
