// Our Monkey's Audio encoder and decoder on 60 s of 44.1 kHz 16-bit stereo (tones and noise made
// by ffmpeg), one thread, at each level.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "audio/ape/decoder.h"
#include "audio/ape/encoder.h"
#include "bench_media.h"

namespace {

const std::vector<std::uint8_t>& Wav() {
    static const std::vector<std::uint8_t> bytes = [] {
        const auto path = bench::MakeMedia(
            "stereo16_60s.wav",
            "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=60 -f lavfi -i "
            "anoisesrc=color=pink:sample_rate=44100:amplitude=0.2:duration=60 -filter_complex "
            "[0:a][1:a]amerge=inputs=2[a] -map [a] -c:a pcm_s16le");
        std::ifstream in(path, std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    }();
    return bytes;
}

void BM_Encode(benchmark::State& state) {
    ape::WavInput input;
    const std::vector<std::uint8_t>& wav = Wav();
    if (ape::ParseWav(wav, input) != ape::Error::kNone) {
        state.SkipWithError("not a WAV");
        return;
    }
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        out.clear();
        ape::Encode(input, static_cast<int>(state.range(0)), out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Encode)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(3000)
    ->Arg(4000)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
