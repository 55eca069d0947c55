// A stand-in for the GPU transcoding library, for machines without the GPU: a device that is
// always there and a transcoder that "encodes" by copying the input file to the output file.
// Built without the device functions it stands for a library that lacks exports.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "gpu/cuda_transcoder.h"

namespace {

int g_liveTranscoders = 0;

class CCopyingTranscoder final : public IVideoTranscoder {
  public:
    CCopyingTranscoder() {
        for (std::size_t i = 0; i < TCUDASettings::kWordCount; ++i)
            m_settings.words[i] = static_cast<std::int32_t>(100 + i);
    }

    void SetOutputFile(const wchar_t* path) override { m_output = path; }
    void SetInputFile(const wchar_t* path) override { m_input = path; }
    void SetSettings(TCUDASettings* settings) override { m_settings = *settings; }
    void GetSettings(TCUDASettings* settings) override { *settings = m_settings; }
    int Start() override {
        if (m_input.empty() || m_output.empty()) return -1;
        std::error_code error;
        std::filesystem::copy_file(m_input, m_output,
                                   std::filesystem::copy_options::overwrite_existing, error);
        m_result = error ? 1 : 0;
        m_progress = 1.0;
        m_finished = true;
        return 0;
    }
    void Stop() override { m_finished = true; }
    void GetProgressFraction(double* fraction) override { *fraction = m_progress; }
    int GetResult() override { return m_result; }
    bool IsFinished() override { return m_finished; }

  private:
    std::filesystem::path m_input;
    std::filesystem::path m_output;
    TCUDASettings m_settings{};
    double m_progress = 0.0;
    int m_result = 0;
    bool m_finished = false;
};

}  // namespace

extern "C" {

#ifndef STANDIN_WITHOUT_DEVICE
bool IsCUDAAvailable() { return true; }

bool CreateCUDATranscoder(IVideoTranscoder** transcoder) {
    if (!transcoder) return false;
    *transcoder = new CCopyingTranscoder;
    ++g_liveTranscoders;
    return true;
}
#endif

bool GetCUDAInfo(IVideoTranscoder* transcoder, TCUDAInfo* info) {
    if (!transcoder || !info) return false;
    std::memset(info, 0, sizeof(*info));
    std::strncpy(info->szName, "Stand-in GPU", sizeof(info->szName) - 1);
    info->nPerformance = 4000;
    return true;
}

void FreeCUDATranscoder(IVideoTranscoder* transcoder) {
    if (!transcoder) return;
    delete static_cast<CCopyingTranscoder*>(transcoder);
    --g_liveTranscoders;
}

// Not part of the real library: lets the tests see that every transcoder was handed back.
int StandInLiveTranscoders() { return g_liveTranscoders; }

}  // extern "C"
