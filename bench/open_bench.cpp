// Open of a 60 s 1280x720 H.264/AAC MP4 in-process, against ffprobe on the same file as a
// whole process, and the duration scan of a raw H.264 stream.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "bench_media.h"
#include "com/bstr.h"
#include "converter/media_input_file.h"
#include "converter/video_converter.h"
#include "muravel/guids.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace {

using bench::LongMp4;
using bench::MakeMedia;

fs::path RawH264() {
    return MakeMedia("raw_3000_frames.h264",
                     "-f lavfi -i testsrc=size=320x240:rate=25:duration=120 "
                     "-c:v libx264 -preset ultrafast -f h264");
}

com::CBstr Name(const fs::path& path) { return com::CBstr(*platform::Utf8ToUtf16(path.string())); }

void BM_Open(benchmark::State& state) {
    void* face = nullptr;
    if (CVideoConverter::CreateInstance(IID_IVideoConverter6, &face) != S_OK) {
        state.SkipWithError("CreateInstance failed");
        return;
    }
    auto* converter = static_cast<IVideoConverter6*>(face);
    const com::CBstr name = Name(LongMp4());
    if (converter->Open(name.Get()) != S_OK) state.SkipWithError("Open failed");
    for (auto _ : state) benchmark::DoNotOptimize(converter->Open(name.Get()));
    converter->Release();
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_FfprobeProcess(benchmark::State& state) {
    const std::string command =
        "ffprobe -v error -show_format -show_streams '" + LongMp4().string() + "' > /dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("ffprobe failed");
}
BENCHMARK(BM_FfprobeProcess)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A raw elementary stream has no container duration, so OpenFile scans every packet for it.
void BM_OpenFileWithDurationScanRawH264(benchmark::State& state) {
    const com::CBstr name = Name(RawH264());
    for (auto _ : state) {
        CMediaInputFile input;
        if (input.OpenFile(name.Get()) != S_OK) {
            state.SkipWithError("OpenFile failed");
            break;
        }
    }
}
BENCHMARK(BM_OpenFileWithDurationScanRawH264)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
