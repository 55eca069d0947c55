// The GPU road's tests: the stand-in library beside the test program, where the converter's
// binding finds it under the library's own name, steered through its extra exports.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "conversion_road/conversion_fixture.h"
#include "gpu/cuda_transcoder.h"
#include "platform/dynamic_library.h"
#include "support/stand_in_tool.h"

namespace gpu_road_test {

namespace fs = std::filesystem;

enum EStandInRun : int {
    kCopyAtStart = 0,
    kFinishedByTest = 1,
    kStartFails = 2,
    kRunFails = 3,
    kWorker = 4,
};

// The stand-in's controls.
struct TStandIn {
    std::unique_ptr<platform::DynamicLibrary> library;
    void (*setDevice)(bool, std::uint32_t, bool) = nullptr;
    void (*setRun)(int) = nullptr;
    void (*finish)(IVideoTranscoder*, double, bool, int) = nullptr;
    int (*liveTranscoders)() = nullptr;
    int (*liveWorkers)() = nullptr;
    int (*stopCalls)() = nullptr;
    void (*lastSettings)(TCUDASettings*) = nullptr;
    void (*lastOutput)(wchar_t*, std::size_t) = nullptr;

    fs::path LastOutput() const {
        wchar_t path[4096];
        lastOutput(path, 4096);
        return fs::path(path);
    }
    TCUDASettings LastSettings() const {
        TCUDASettings settings{};
        lastSettings(&settings);
        return settings;
    }
};

// The same library the converter binds (one copy in the process: the same file).
inline TStandIn& StandIn() {
    static TStandIn standIn = [] {
        TStandIn s;
        s.library = platform::DynamicLibrary::Load(GPU_STANDIN);
        EXPECT_TRUE(s.library) << GPU_STANDIN;
        if (!s.library) return s;
        s.setDevice = s.library->Lookup<void(bool, std::uint32_t, bool)>("StandInSetDevice");
        s.setRun = s.library->Lookup<void(int)>("StandInSetRun");
        s.finish = s.library->Lookup<void(IVideoTranscoder*, double, bool, int)>("StandInFinish");
        s.liveTranscoders = s.library->Lookup<int()>("StandInLiveTranscoders");
        s.liveWorkers = s.library->Lookup<int()>("StandInLiveWorkers");
        s.stopCalls = s.library->Lookup<int()>("StandInStopCalls");
        s.lastSettings = s.library->Lookup<void(TCUDASettings*)>("StandInLastSettings");
        s.lastOutput = s.library->Lookup<void(wchar_t*, std::size_t)>("StandInLastOutput");
        return s;
    }();
    return standIn;
}

// Restores one environment variable at the end of a test.
class CEnvironmentValue {
  public:
    CEnvironmentValue(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~CEnvironmentValue() {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    CEnvironmentValue(const CEnvironmentValue&) = delete;
    CEnvironmentValue& operator=(const CEnvironmentValue&) = delete;

  private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// A converter with the stand-in device (performance 4000 against a CPU figure of 1000, so the
// GPU is usable), each run copying its input.
class GpuRoadTest : public conversion_test::ConversionTest {
  protected:
    void SetUp() override {
        ConversionTest::SetUp();
        StandIn().setDevice(true, 4000, false);
        StandIn().setRun(kCopyAtStart);
        m_cpu.emplace("MURAVEL_CPU_PERFORMANCE", "1000");
    }
    void TearDown() override {
        ConversionTest::TearDown();
        m_tools.reset();
        m_cpu.reset();
    }

    // Initialize, then the host's permission.
    void AllowGpu() {
        BSTR response = nullptr;
        ASSERT_EQ(m_object->Initialize(nullptr, &response), S_OK);
        SysFreeString(response);
        ASSERT_EQ(m_object->SetProperty(1, 1), S_OK);
    }
    void SetFormats(TORVVideoFormatType video, LONG width, LONG height, double rate, LONG bitrate,
                    TORVAudioFormatType audio = ORV_AUDIO_FORMAT_AAC, LONG audioBitrate = 96000) {
        ASSERT_EQ(m_object->SetOutputVideoFormat(video, width, height, rate, bitrate), S_OK);
        ASSERT_EQ(m_object->SetOutputAudioFormat(audio, audioBitrate, 0, 0), S_OK);
    }
    // A converter tool of the test's own: `body` is the shell script run for anything but
    // -version.
    void InstallTool(const std::vector<std::string>& lines) {
        const fs::path dir = m_dir / "tools";
        stand_in::InstallTool(dir, "ffmpeg", "ffmpeg version 5.1.9", lines);
        m_tools.emplace("MURAVEL_TOOLS_DIR", dir.string());
    }
    // The files of the temporary directory whose names the road's temporaries have.
    int TempFilesLeft() const {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(m_dir / "tmp"))
            count += entry.path().filename().string().rfind("orv", 0) == 0;
        return count;
    }

    std::optional<CEnvironmentValue> m_cpu;
    std::optional<CEnvironmentValue> m_tools;
};

}  // namespace gpu_road_test
