// Our GPU transcoding library in software mode: how long Stop takes to end a run, the cost of
// the first GetCUDAInfo (the performance figure is measured there), and a whole 60 s 1280x720
// transcode against one converter-tool run with the same x264 settings, interleaved.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_media.h"
#include "gpu/cuda_transcoder.h"
#include "platform/dynamic_library.h"
#include "platform/environment.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// The library of this build, beside the module in the build's output directory.
struct TLibrary {
    // Keeps the module loaded; the three function pointers below point into it and are valid only
    // as long as it is.
    std::unique_ptr<platform::DynamicLibrary> library;
    CreateCUDATranscoderFunc create = nullptr;
    GetCUDAInfoFunc getInfo = nullptr;
    FreeCUDATranscoderFunc free = nullptr;
};

// Loads the library on the first call and hands out the same table afterwards. The table is
// deliberately held by a plain pointer that is not deleted, so the module stays loaded until the
// process ends. If loading throws, the static stays unset and the next call tries again.
const TLibrary& Library() {
    static const TLibrary* const loaded = [] {
        // Set before the library is loaded, so that the variable is in place however early the
        // library reads it.
        platform::SetEnvironmentVariable("MURAVEL_CUDA_SOFTWARE", "1");
        auto* library = new TLibrary;
        const fs::path file = fs::path(MURAVEL_BENCH_FIXTURE_DIR).parent_path() / "bin" /
                              platform::SharedLibraryFileName("CudaTranscoder");
        std::string error;
        library->library = platform::DynamicLibrary::Load(file, &error);
        if (!library->library)
            throw std::runtime_error("cannot load " + file.string() + ": " + error);
        library->create =
            library->library->Lookup<bool(IVideoTranscoder**)>("CreateCUDATranscoder");
        library->getInfo =
            library->library->Lookup<bool(IVideoTranscoder*, TCUDAInfo*)>("GetCUDAInfo");
        library->free = library->library->Lookup<void(IVideoTranscoder*)>("FreeCUDATranscoder");
        return library;
    }();
    return *loaded;
}

// Owns one transcoder for a scope. The object is created and freed by the same library, as memory
// from a module should go back to that module.
class CTranscoder {
  public:
    CTranscoder() {
        if (!Library().create(&m_object)) throw std::runtime_error("no transcoder");
    }
    ~CTranscoder() { Library().free(m_object); }
    IVideoTranscoder* operator->() const { return m_object; }
    IVideoTranscoder* Get() const { return m_object; }

  private:
    IVideoTranscoder* m_object = nullptr;
};

std::wstring Wide(const fs::path& path) { return *platform::Utf8ToWide(path.string()); }

fs::path Output(const char* name) { return fs::temp_directory_path() / name; }

// The settings the GPU road writes for H.264 Main at 1280x720, 25 per second, 2 Mbit/s.
void SetMain720p(IVideoTranscoder& transcoder) {
    // The current settings are read first and then written back whole, so the words not assigned
    // below keep the values the library gave them.
    TCUDASettings settings{};
    transcoder.GetSettings(&settings);
    auto& w = settings.words;
    w[0] = 0, w[1] = 1, w[7] = 3, w[8] = 0, w[9] = 1, w[10] = 1, w[11] = 25;
    w[3] = 1280, w[4] = 720, w[5] = 1, w[6] = 1;
    // The same two rates as -b:v and -maxrate in ToolCommand; a change here needs the same change
    // there, or the comparison no longer holds.
    w[13] = 2000000, w[14] = 3000000;
    // 25025 / 1001 is exactly 25, the tool's -r 25.
    w[19] = 25025, w[20] = 1001;
    transcoder.SetSettings(&settings);
}

// The same x264 settings through the converter tool, into the same container.
std::string ToolCommand(const fs::path& input, const fs::path& output) {
    // The quotes keep a path with spaces in one piece for the shell. Only the first video stream
    // is mapped, so the tool spends no time on the input's audio.
    return "ffmpeg -nostdin -v error -y -i '" + input.string() +
           "' -map 0:v:0 -c:v libx264 -preset veryfast -profile:v main -s 1280x720 -r 25"
           " -b:v 2000000 -maxrate 3000000 -bufsize 6000000 -bf 3 -coder cavlc -refs 1 -g 25"
           " -pix_fmt yuv420p -f mpegts '" +
           output.string() + "'";
}

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty. For an
// even count it averages the middle two: 4, 1, 3, 2 gives (2 + 3) / 2 = 2.5.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Returns once the progress reaches the fraction, or earlier if the run ends first; the finish
// check keeps a failed or very short run from looping forever.
void WaitUntilRunning(IVideoTranscoder& transcoder, double fraction) {
    double reached = 0.0;
    while (reached < fraction && !transcoder.IsFinished()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        transcoder.GetProgressFraction(&reached);
    }
}

void BM_FirstGetCUDAInfo(benchmark::State& state) {
    for (auto _ : state) {
        CTranscoder transcoder;
        TCUDAInfo info{};
        // Creating and freeing the transcoder fall inside the benchmark's own time, so the call is
        // timed separately here and reported as first_call_ms.
        const auto begin = Clock::now();
        Library().getInfo(transcoder.Get(), &info);
        state.counters["first_call_ms"] = Seconds(begin) * 1000.0;
        state.counters["figure"] = info.nPerformance;
        state.counters["reference_fps"] = info.nPerformance / 100.0;
    }
}
// One iteration, because the cost in question is paid by the first call; further ones would blur
// it.
BENCHMARK(BM_FirstGetCUDAInfo)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_StopLatency(benchmark::State& state) {
    const fs::path input = bench::LongMp4();
    std::vector<double> latencies;
    for (auto _ : state) {
        state.PauseTiming();
        CTranscoder transcoder;
        SetMain720p(*transcoder.Get());
        transcoder->SetInputFile(Wide(input).c_str());
        transcoder->SetOutputFile(Wide(Output("muravel-bench-gpu-stop")).c_str());
        if (transcoder->Start() != 0) {
            state.SkipWithError("Start failed");
            break;
        }
        // Stop is measured on a run that is well under way, at 5 % progress, and not on one still
        // starting up.
        WaitUntilRunning(*transcoder.Get(), 0.05);
        state.ResumeTiming();
        // The transcoder is freed at the end of the loop body, after timing has resumed, so the
        // benchmark's own time includes that. The separate clock covers Stop alone, which makes
        // median_ms and max_ms the figures to read.
        const auto begin = Clock::now();
        transcoder->Stop();
        latencies.push_back(Seconds(begin) * 1000.0);
    }
    // If the very first Start fails there are no latencies, and neither Median nor max_element may
    // be given an empty list.
    if (!latencies.empty()) {
        state.counters["median_ms"] = Median(latencies);
        state.counters["max_ms"] = *std::max_element(latencies.begin(), latencies.end());
    }
}
BENCHMARK(BM_StopLatency)->Iterations(15)->Unit(benchmark::kMillisecond);

// Five pairs, each the library's run then the tool's, so both meet the same machine load.
void BM_SoftwareTranscodeAgainstTool(benchmark::State& state) {
    const fs::path input = bench::LongMp4();
    const fs::path libraryOutput = Output("muravel-bench-gpu-library");
    const fs::path toolOutput = Output("muravel-bench-gpu-tool");
    std::vector<double> library, tool, ratios;
    for (auto _ : state) {
        for (int pair = 0; pair < 5; ++pair) {
            CTranscoder transcoder;
            SetMain720p(*transcoder.Get());
            transcoder->SetInputFile(Wide(input).c_str());
            transcoder->SetOutputFile(Wide(libraryOutput).c_str());
            // The clock starts before Start, so the library's setup counts, just as process start
            // counts for the tool.
            auto begin = Clock::now();
            if (transcoder->Start() != 0) {
                state.SkipWithError("Start failed");
                return;
            }
            while (!transcoder->IsFinished())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            library.push_back(Seconds(begin));
            // A failed run finishes too, so the result is checked before its time can enter a
            // ratio.
            if (transcoder->GetResult() != 0) {
                state.SkipWithError("the library's run failed");
                return;
            }
            begin = Clock::now();
            if (std::system(ToolCommand(input, toolOutput).c_str()) != 0) {
                state.SkipWithError("the converter tool failed");
                return;
            }
            tool.push_back(Seconds(begin));
            // The ratio is taken within each pair and the median over those. If load doubles for
            // one pair, 12 s against 10 s becomes 24 s against 20 s and the ratio stays 1.2.
            ratios.push_back(library.back() / tool.back());
        }
    }
    state.counters["library_s"] = Median(library);
    state.counters["tool_s"] = Median(tool);
    state.counters["ratio_median"] = Median(ratios);
    // With an error code, a file that cannot be removed does not throw and spoil a finished
    // measurement.
    std::error_code ignored;
    fs::remove(libraryOutput, ignored);
    fs::remove(toolOutput, ignored);
}
BENCHMARK(BM_SoftwareTranscodeAgainstTool)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
