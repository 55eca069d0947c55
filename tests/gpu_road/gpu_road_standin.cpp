// A stand-in for the GPU transcoding library that the GPU road's tests steer: a device with a
// chosen performance figure, and a transcoder whose run copies the input (an H.264 file, whose
// first stream the muxing step copies as it would the GPU's video), is finished by the test, fails
// to start, fails, or runs on a worker of its own until it is stopped. With
// MURAVEL_STANDIN_ENCODE=1 in its environment its runs encode H.264 Matroska with the converter
// tool from the settings words instead, so that the software-mode conversions can be tried
// against it by hand (copied into the build's bin directory under the library's name).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "gpu/cuda_transcoder.h"

namespace {

enum EStandInRun : int {
    kCopyAtStart = 0,  // copies at Start and is finished at once
    kFinishedByTest = 1,
    kStartFails = 2,
    kRunFails = 3,  // finishes at once with a non-zero result, a partial file written
    kWorker = 4,    // writes on a worker until stopped
    kEncode = 5,    // encodes with the converter tool on a worker
};

struct TStandIn {
    std::mutex lock;
    int run = std::getenv("MURAVEL_STANDIN_ENCODE") ? kEncode : kCopyAtStart;
    bool available = true;
    bool infoFails = false;
    std::uint32_t performance = 4000;
    int liveTranscoders = 0;
    std::atomic<int> liveWorkers{0};
    int stopCalls = 0;
    TCUDASettings lastSettings{};
    std::wstring lastOutput;
};
TStandIn& State() {
    static TStandIn state;
    return state;
}

class CStandInTranscoder final : public IVideoTranscoder {
  public:
    CStandInTranscoder() {
        for (std::size_t i = 0; i < TCUDASettings::kWordCount; ++i)
            m_settings.words[i] = static_cast<std::int32_t>(100 + i);
    }
    ~CStandInTranscoder() { Stop(); }

    void SetOutputFile(const wchar_t* path) override { m_output = path; }
    void SetInputFile(const wchar_t* path) override { m_input = path; }
    void SetSettings(TCUDASettings* settings) override {
        m_settings = *settings;
        std::lock_guard guard(State().lock);
        State().lastSettings = *settings;
    }
    void GetSettings(TCUDASettings* settings) override { *settings = m_settings; }
    int Start() override {
        int run;
        {
            std::lock_guard guard(State().lock);
            run = State().run;
            State().lastOutput = m_output.wstring();
        }
        m_finished = false;
        m_result = 0;
        m_progress = 0.0;
        switch (run) {
            case kStartFails:
                return 7;
            case kRunFails:
                std::ofstream(m_output, std::ios::binary) << "partial";
                m_result = 1;
                m_progress = 0.3;
                m_finished = true;
                return 0;
            case kWorker:
                m_stop = false;
                ++State().liveWorkers;
                m_worker = std::thread([this] { Work(); });
                return 0;
            case kFinishedByTest:
                return 0;
            case kEncode:
                m_worker = std::thread([this] { Encode(); });
                return 0;
            default:
                Copy();
                m_progress = 1.0;
                m_finished = true;
                return 0;
        }
    }
    void Stop() override {
        {
            std::lock_guard guard(State().lock);
            ++State().stopCalls;
        }
        m_stop = true;
        if (m_worker.joinable()) {
            m_worker.join();
            std::error_code ignored;
            std::filesystem::remove(m_output, ignored);
        }
        m_finished = true;
    }
    void GetProgressFraction(double* fraction) override { *fraction = m_progress; }
    int GetResult() override { return m_result; }
    bool IsFinished() override { return m_finished; }

    // For kFinishedByTest.
    void Set(double progress, bool finished, int result) {
        m_progress = progress;
        m_result = result;
        if (finished && result == 0) Copy();
        m_finished = finished;
    }

  private:
    void Copy() {
        std::error_code error;
        std::filesystem::copy_file(m_input, m_output,
                                   std::filesystem::copy_options::overwrite_existing, error);
        if (error) m_result = 2;
    }
    void Encode() {
        const std::int32_t* w = m_settings.words;
        static const char* const profiles[] = {"baseline", "main", "high"};
#if defined(_WIN32)
        // The build's ffmpeg.exe, through cmd.exe, which drops the outer pair of quotes.
        const char* bin = std::getenv("MURAVEL_BIN_DIR");
        const std::string q = "\"";
        std::string command = q + q + (bin ? bin : ".") + "/ffmpeg.exe" + q;
#else
        const std::string q = "'";
        std::string command = "ffmpeg";
#endif
        command += " -v error -y -i " + q + m_input.string() + q +
                   " -map 0:v:0 -c:v libx264 -pix_fmt yuv420p -profile:v " +
                   profiles[w[1] >= 0 && w[1] <= 2 ? w[1] : 1] +
                   " -vf scale=" + std::to_string(w[3]) + ":" + std::to_string(w[4]) +
                   ",setsar=" + std::to_string(w[5]) + "/" + std::to_string(w[6]) + ":max=65535";
        if (w[19] > 0)
            command += " -fps_mode cfr -r " + std::to_string(w[19]) + "/" + std::to_string(w[20]);
        command += " -b:v " + std::to_string(w[13]) + " -f matroska " + q + m_output.string() + q;
#if defined(_WIN32)
        command += q;
#endif
        m_progress = 0.5;
        m_result = std::system(command.c_str()) == 0 ? 0 : 1;
        m_progress = 1.0;
        m_finished = true;
    }
    void Work() {
        {
            std::ofstream out(m_output, std::ios::binary);
            while (!m_stop) {
                out << "frame";
                out.flush();
                const double next = m_progress + 0.0005;
                m_progress = next < 0.99 ? next : 0.99;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        --State().liveWorkers;
    }

    std::filesystem::path m_input;
    std::filesystem::path m_output;
    TCUDASettings m_settings{};
    std::atomic<double> m_progress{0.0};
    std::atomic<int> m_result{0};
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_stop{false};
    std::thread m_worker;
};

}  // namespace

extern "C" {

bool IsCUDAAvailable() {
    std::lock_guard guard(State().lock);
    return State().available;
}

bool CreateCUDATranscoder(IVideoTranscoder** transcoder) {
    if (!transcoder) return false;
    *transcoder = new CStandInTranscoder;
    std::lock_guard guard(State().lock);
    ++State().liveTranscoders;
    return true;
}

bool GetCUDAInfo(IVideoTranscoder* transcoder, TCUDAInfo* info) {
    if (!transcoder || !info) return false;
    std::lock_guard guard(State().lock);
    if (State().infoFails) {
        std::memset(info, 'x', sizeof(*info));  // what a failed call leaves is not defined
        return false;
    }
    std::memset(info, 0, sizeof(*info));
    std::strncpy(info->szName, "Stand-in GPU", sizeof(info->szName) - 1);
    info->nPerformance = State().performance;
    return true;
}

void FreeCUDATranscoder(IVideoTranscoder* transcoder) {
    if (!transcoder) return;
    delete static_cast<CStandInTranscoder*>(transcoder);
    std::lock_guard guard(State().lock);
    --State().liveTranscoders;
}

// ---- not part of the real library: the tests' controls and what they look at ----

void StandInSetDevice(bool available, std::uint32_t performance, bool infoFails) {
    std::lock_guard guard(State().lock);
    State().available = available;
    State().performance = performance;
    State().infoFails = infoFails;
}
void StandInSetRun(int run) {
    std::lock_guard guard(State().lock);
    State().run = run;
}
void StandInFinish(IVideoTranscoder* transcoder, double progress, bool finished, int result) {
    static_cast<CStandInTranscoder*>(transcoder)->Set(progress, finished, result);
}
int StandInLiveTranscoders() {
    std::lock_guard guard(State().lock);
    return State().liveTranscoders;
}
int StandInLiveWorkers() { return State().liveWorkers.load(); }
int StandInStopCalls() {
    std::lock_guard guard(State().lock);
    return State().stopCalls;
}
void StandInLastSettings(TCUDASettings* settings) {
    std::lock_guard guard(State().lock);
    *settings = State().lastSettings;
}
// The file the last run was told to write, into `path` (at most `size` characters).
void StandInLastOutput(wchar_t* path, std::size_t size) {
    std::lock_guard guard(State().lock);
    std::wcsncpy(path, State().lastOutput.c_str(), size - 1);
    path[size - 1] = L'\0';
}

}  // extern "C"
