// The GPU road in the GPU library's software mode against the one converter-tool run a user would
// make instead: 60 s of 1280x720 H.264/AAC to H.264 Main 1280x720 at 25 per second with AAC, the
// whole conversion through Save and a poll every 10 ms, against `ffmpeg` with the x264 settings
// the library uses for that format, into MP4. The runs alternate; each figure is the median of
// the runs and the ratio is of the two medians. Also the cost of one poll during the GPU stage.
//
//     gpu_road_bench [runs=5]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_media.h"
#include "com/bstr.h"
#include "converter/video_converter.h"
#include "muravel/guids.h"
#include "platform/text.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

com::CBstr Name(const fs::path& path) { return com::CBstr(*platform::Utf8ToUtf16(path.string())); }

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct TRoadRun {
    double seconds = 0;
    std::vector<double> pollSeconds;  // polls during the GPU stage
};

TRoadRun GpuRoad(const fs::path& input, const fs::path& output) {
    void* face = nullptr;
    if (CVideoConverter::CreateInstance(IID_IVideoConverter6, &face) != S_OK)
        throw std::runtime_error("CreateInstance failed");
    auto* unknown = static_cast<IVideoConverter6*>(face);
    CVideoConverter* converter = CVideoConverter::FromUnknown(unknown);
    BSTR response = nullptr;
    converter->Initialize(nullptr, &response);
    com::CBstr owned(response);
    converter->SetProperty(1, 1);
    if (converter->Open(Name(input).Get()) != S_OK) throw std::runtime_error("Open failed");
    converter->SetOutputVideoFormat(ORV_VIDEO_FORMAT_H264_MAIN, 1280, 720, 25, 2000000);
    converter->SetOutputAudioFormat(ORV_AUDIO_FORMAT_AAC, 128000, 48000, 2);
    TRoadRun run;
    const Clock::time_point start = Clock::now();
    if (converter->Save(Name(output).Get()) != S_OK) throw std::runtime_error("Save failed");
    for (;;) {
        double time = 0;
        TORVConverterErrorCode code = ORV_CONVERTER_ERROR_SUCCESS;
        const Clock::time_point before = Clock::now();
        converter->GetTimeProcessedEx(&time, &code);
        if (time >= 0 && time < 0.85 * 60 - 1)
            run.pollSeconds.push_back(Seconds(Clock::now() - before));
        if (time == -1.0 || code != ORV_CONVERTER_ERROR_SUCCESS) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    run.seconds = Seconds(Clock::now() - start);
    unknown->Release();
    return run;
}

double Peer(const fs::path& input, const fs::path& output) {
    const std::string command =
        "ffmpeg -nostdin -v error -y -i '" + input.string() +
        "' -map 0:v:0 -map 0:a:0 -c:v libx264 -preset veryfast -profile:v main -s 1280x720 -r 25"
        " -b:v 2000000 -maxrate 3000000 -bufsize 6000000 -bf 3 -coder cavlc -refs 1 -g 25"
        " -pix_fmt yuv420p -c:a aac -b:a 128000 -ar 48000 -ac 2 -f mp4 '" +
        output.string() + "'";
    const Clock::time_point start = Clock::now();
    if (std::system(command.c_str()) != 0) throw std::runtime_error("ffmpeg failed");
    return Seconds(Clock::now() - start);
}

std::string Probe(const fs::path& file) {
    const std::string command =
        "ffprobe -v error -show_entries stream=codec_name,profile,width,height,r_frame_rate "
        "-of csv=p=0 '" +
        file.string() + "' | tr '\\n' ' '";
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
        pclose(pipe);
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // The library encodes with libx264 in software mode; the CPU estimate is set low so that the
    // probe finds it usable on any machine.
    setenv("MURAVEL_CUDA_SOFTWARE", "1", 1);
    setenv("MURAVEL_CPU_PERFORMANCE", "1", 1);
    const fs::path input = bench::LongMp4();
    const fs::path ours = fs::temp_directory_path() / "muravel-bench-gpu-road.mp4";
    const fs::path theirs = fs::temp_directory_path() / "muravel-bench-gpu-peer.mp4";
    std::vector<double> road, peer, polls;
    for (int i = 0; i < runs; ++i) {
        const TRoadRun run = GpuRoad(input, ours);
        road.push_back(run.seconds);
        polls.insert(polls.end(), run.pollSeconds.begin(), run.pollSeconds.end());
        peer.push_back(Peer(input, theirs));
    }
    std::printf("GPU road (software mode, poll every 10 ms) vs one ffmpeg run, %d runs each\n",
                runs);
    std::printf("    60 s 720p: road %.3f s, ffmpeg %.3f s, ratio %.2f\n", Median(road),
                Median(peer), Median(road) / Median(peer));
    std::printf("    one poll during the GPU stage: median %.1f us over %zu polls\n",
                Median(polls) * 1e6, polls.size());
    std::printf("    road   %s\n    ffmpeg %s\n", Probe(ours).c_str(), Probe(theirs).c_str());
    fs::remove(ours);
    fs::remove(theirs);
    return 0;
}
