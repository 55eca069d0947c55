// The direct entry's end notice: the module loaded by path as a host without COM loads it, one
// conversion after another, each watched through the progress callback. The tail is the time
// from the converter tool's end (noted by the stamping tool, stamping_tool.h) to the callback's
// OnFinished. The APE road on a 60 s WAV (no tool at all: the road's own encoder on its worker)
// runs against the same encoder called alone on the same file, through its SDK function.
//
//   direct_tail_bench [ROUNDS]   (MURAVEL_BENCH_BIN: the bin directory holding the module)
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "audio/ape/sdk_functions.h"
#include "bench_media.h"
#include "muravel/media_transcoder.h"
#include "platform/dynamic_library.h"
#include "platform/environment.h"
#include "stamping_tool.h"

namespace fs = std::filesystem;

namespace {

fs::path BinDir() {
    if (const char* dir = std::getenv("MURAVEL_BENCH_BIN")) return dir;
    return fs::path(MURAVEL_BENCH_FIXTURE_DIR).parent_path() / "bin";
}

// Notes the moment of OnFinished and lets the bench wait for it.
class CTimingCallback final : public IMediaTranscoderCallback {
  public:
    void OnError(int) override { m_error = true; }
    void OnReserved() override {}
    void OnStarted() override {}
    void OnFinished() override {
        std::lock_guard lock(m_lock);
        m_finished = bench::WallNs();
        m_changed.notify_all();
    }
    // The wall-clock time of OnFinished; throws when the conversion failed.
    std::int64_t WaitForFinished() {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [&] { return m_finished != 0; });
        if (m_error) throw std::runtime_error("the conversion failed");
        return m_finished;
    }

  private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::int64_t m_finished = 0;
    bool m_error = false;
};

class CDirectEntry {
  public:
    CDirectEntry() {
        std::string error;
        m_module = platform::DynamicLibrary::Load(
            BinDir() / platform::SharedLibraryFileName("Muravel"), &error);
        if (!m_module) throw std::runtime_error(error);
        m_create = m_module->Lookup<CreateMediaTranscoderFunction>("CreateMediaTranscoder");
        m_free = m_module->Lookup<FreeMediaTranscoderFunction>("FreeMediaTranscoder");
        if (!m_create || !m_free) throw std::runtime_error("no direct entry");
    }

    // Converts; returns the wall-clock times of Save's call and of OnFinished.
    std::pair<std::int64_t, std::int64_t> Convert(const fs::path& input, const fs::path& output,
                                                  int videoFormat, int audioFormat) {
        IMediaTranscoder* t = nullptr;
        if (!m_create(&t) || !t) throw std::runtime_error("CreateMediaTranscoder failed");
        CTimingCallback callback;
        if (t->Open(input.c_str()) != 0) throw std::runtime_error("Open failed");
        t->SetOutputVideoFormat(videoFormat, 320, 240, 25, 400000);
        t->SetOutputAudioFormat(audioFormat, 0, 44100, 2);
        const std::int64_t saved = bench::WallNs();
        if (t->Save(output.c_str(), &callback) != 0) throw std::runtime_error("Save failed");
        const std::int64_t finished = callback.WaitForFinished();
        t->Close();
        m_free(t);
        return {saved, finished};
    }

  private:
    std::unique_ptr<platform::DynamicLibrary> m_module;
    CreateMediaTranscoderFunction* m_create = nullptr;
    FreeMediaTranscoderFunction* m_free = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> status = bench::RunAsStampingTool(argc, argv)) return *status;
    const int rounds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 7;
    const fs::path clip =
        bench::MakeMedia("h264_aac_320x240_2s.mp4",
                         "-f lavfi -i testsrc=size=320x240:rate=25:duration=2 -f lavfi -i "
                         "sine=frequency=440:sample_rate=44100:duration=2 -c:v libx264 -preset "
                         "ultrafast -c:a aac");
    const fs::path wav = bench::MakeMedia(
        "pcm_s16_stereo_60s.wav",
        "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=60 -ac 2 -c:a pcm_s16le");
    const bench::CStampingTools tools(argv[0]);
    for (const std::string& entry : tools.Environment(bench::RealFfmpeg())) {
        const std::size_t eq = entry.find('=');
        platform::SetEnvironmentVariable(entry.substr(0, eq), entry.substr(eq + 1));
    }
    CDirectEntry entry;
    const fs::path mp4 = tools.Dir() / "out.mp4", ape = tools.Dir() / "out.ape";
    const fs::path alone = tools.Dir() / "alone.ape";
    entry.Convert(clip, mp4, ORV_VIDEO_FORMAT_MPEG4, ORV_AUDIO_FORMAT_AAC);  // warms up

    std::vector<double> tails, road, encoder;
    for (int i = 0; i < rounds; ++i) {
        tools.Clear();
        const auto times = entry.Convert(clip, mp4, ORV_VIDEO_FORMAT_MPEG4, ORV_AUDIO_FORMAT_AAC);
        tails.push_back((times.second - tools.Last("end")) / 1e6);

        const auto apeTimes =
            entry.Convert(wav, ape, ORV_VIDEO_FORMAT_UNKNOWN, ORV_AUDIO_FORMAT_APE);
        road.push_back((apeTimes.second - apeTimes.first) / 1e6);

        const std::int64_t begun = bench::WallNs();
        // Level 1000, as the road chooses for a bit rate of 0 (GetApeCompressionLevel).
        if (CompressFile(wav.c_str(), alone.c_str(), 1000, nullptr, nullptr, nullptr) != 0)
            throw std::runtime_error("CompressFile failed");
        encoder.push_back((bench::WallNs() - begun) / 1e6);
    }
    const double roadMs = bench::Median(road), encoderMs = bench::Median(encoder);
    std::printf("medians of %d interleaved rounds (ms)\n", rounds);
    std::printf("  direct entry tail: tool's end to OnFinished   %8.1f\n", bench::Median(tails));
    std::printf("  APE road, 60 s WAV, Save to OnFinished        %8.1f\n", roadMs);
    std::printf("  the encoder alone (CompressFile), same WAV    %8.1f\n", encoderMs);
    std::printf("  ratio APE road / encoder alone                %8.2f\n", roadMs / encoderMs);
    return 0;
}
