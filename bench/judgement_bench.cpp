// The cost of judging a finished output on the file itself, which every road does once at its
// end, beside what a user would run to check the same file: ffprobe listing its streams.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "audio/ape/sdk_functions.h"
#include "audio/ape_road/ape_rules.h"
#include "bench_media.h"
#include "conversion/output_judgement.h"

namespace {

namespace fs = std::filesystem;

// Times the in-process check of a finished file against an ffprobe run on the same file, for MP4,
// MP3 and APE. The inputs are prepared before each timed loop starts, so making them costs setup
// time only. MP4 and MP3 go through the general judgement, while APE has a judgement function of
// its own. A file that fails its check marks the benchmark as an error.
fs::path LongMp3() {
    return bench::MakeMedia("sine_10min.mp3",
                            "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=600 "
                            "-ac 2 -c:a libmp3lame -b:a 192k");
}

fs::path LongApe() {
    const fs::path ape = fs::path(MURAVEL_BENCH_FIXTURE_DIR) / "noise_60s.ape";
    // An existing file is taken as it is and the noise source is not made either. After changing
    // the source or the level below, delete the old file, or it will go on being used.
    if (fs::exists(ape)) return ape;
    const fs::path wav = bench::MakeMedia(
        "noise_60s.wav",
        "-f lavfi -i anoisesrc=color=pink:seed=3:sample_rate=44100:duration=60 -ac 2 "
        "-c:a pcm_s16le");
    // The encoder reports success as 0.
    if (CompressFile(wav.c_str(), ape.c_str(), 2000, nullptr, nullptr, nullptr) != 0)
        throw std::runtime_error("could not compress " + wav.string());
    return ape;
}

// The two flags say which kinds of stream the file is judged for: both for the MP4, audio alone
// for the MP3.
void Judge(benchmark::State& state, const fs::path& file, bool video, bool audio) {
    for (auto _ : state)
        if (conversion::JudgeOutputMedia(file, video, audio) != ORV_CONVERTER_ERROR_SUCCESS)
            state.SkipWithError("the file was judged no good");
}

void Ffprobe(benchmark::State& state, const fs::path& file) {
    // Each iteration pays for a shell and a new process as well as the probing. That work happens
    // outside this process, so compare the wall time column; the CPU column leaves it out.
    const std::string command = "ffprobe -v error -show_streams '" + file.string() + "' >/dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("ffprobe failed");
}

void BM_JudgeMp4_60s(benchmark::State& state) { Judge(state, bench::LongMp4(), true, true); }
void BM_FfprobeMp4_60s(benchmark::State& state) { Ffprobe(state, bench::LongMp4()); }
void BM_JudgeMp3_10min(benchmark::State& state) { Judge(state, LongMp3(), false, true); }
void BM_FfprobeMp3_10min(benchmark::State& state) { Ffprobe(state, LongMp3()); }
void BM_JudgeApe_60s(benchmark::State& state) {
    // Built once before the loop, so the conversion to a string is not timed and the pointer stays
    // valid throughout.
    const std::string path = LongApe().string();
    for (auto _ : state)
        if (audio::JudgeApeOutput(path.c_str()) != ORV_CONVERTER_ERROR_SUCCESS)
            state.SkipWithError("the file was judged no good");
}
void BM_FfprobeApe_60s(benchmark::State& state) { Ffprobe(state, LongApe()); }

}  // namespace

// Registered in pairs, so each judgement is reported directly above ffprobe's figure for the same
// file.
BENCHMARK(BM_JudgeMp4_60s)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FfprobeMp4_60s)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JudgeMp3_10min)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FfprobeMp3_10min)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JudgeApe_60s)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FfprobeApe_60s)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
