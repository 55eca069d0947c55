// The MP3 road against the one run a user would make instead: a whole conversion through Save
// and a poll every 50 ms (as a host polls), against `ffmpeg -c:a libmp3lame` with the same rate,
// channels and bit rate, on 60 s and 10 min of 48 kHz stereo AAC beside a small H.264 picture.
// The runs alternate, ours then the peer's; each figure is the median of the runs and the ratio
// is of the two medians. Both outputs are shown as ffprobe reads them.
//
//     mp3_road_bench [runs=7] [poll interval in ms=50]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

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

extern char** environ;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kBitrate = 128000;
constexpr int kSampleRate = 44100;
constexpr int kChannels = 2;

fs::path Input(int seconds) {
    const std::string duration = std::to_string(seconds);
    return bench::MakeMedia("mp3_road_" + duration + "s.mp4",
                            "-f lavfi -i testsrc=size=320x240:rate=25:duration=" + duration +
                                " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" +
                                duration + " -ac 2 -c:v libx264 -preset ultrafast -c:a aac");
}

com::CBstr Name(const fs::path& path) { return com::CBstr(*platform::Utf8ToUtf16(path.string())); }

double Seconds(Clock::duration elapsed) { return std::chrono::duration<double>(elapsed).count(); }

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// One conversion through the component, from Save to the poll that tells the end.
double RunRoad(const fs::path& input, const fs::path& output, std::chrono::milliseconds interval) {
    void* face = nullptr;
    if (CVideoConverter::CreateInstance(IID_IVideoConverter6, &face) != S_OK)
        throw std::runtime_error("CreateInstance failed");
    auto* unknown = static_cast<IVideoConverter6*>(face);
    CVideoConverter* converter = CVideoConverter::FromUnknown(unknown);
    if (converter->Open(Name(input).Get()) != S_OK) throw std::runtime_error("Open failed");
    converter->SetOutputVideoFormat(ORV_VIDEO_FORMAT_UNKNOWN, 0, 0, 0, 0);
    converter->SetOutputAudioFormat(ORV_AUDIO_FORMAT_MP3, kBitrate, kSampleRate, kChannels);
    fs::remove(output);
    const Clock::time_point start = Clock::now();
    if (converter->Save(Name(output).Get()) != S_OK) throw std::runtime_error("Save failed");
    double time = 0;
    TORVConverterErrorCode code = ORV_CONVERTER_ERROR_SUCCESS;
    TORVConverterErrorCode failure = ORV_CONVERTER_ERROR_SUCCESS;
    for (;;) {
        converter->GetTimeProcessedEx(&time, &code);
        if (code != ORV_CONVERTER_ERROR_SUCCESS) failure = code;
        if (time == -1.0) break;
        std::this_thread::sleep_for(interval);
    }
    const double elapsed = Seconds(Clock::now() - start);
    unknown->Release();
    if (failure != ORV_CONVERTER_ERROR_SUCCESS || !fs::exists(output))
        throw std::runtime_error("the road failed with code " + std::to_string(failure));
    return elapsed;
}

// The same output made by one ffmpeg run, its console text thrown away.
double RunPeer(const fs::path& input, const fs::path& output) {
    std::vector<std::string> command = {"/usr/bin/ffmpeg",
                                        "-nostdin",
                                        "-y",
                                        "-i",
                                        input.string(),
                                        "-vn",
                                        "-ar",
                                        std::to_string(kSampleRate),
                                        "-ac",
                                        std::to_string(kChannels),
                                        "-c:a",
                                        "libmp3lame",
                                        "-b:a",
                                        std::to_string(kBitrate / 1000) + "k",
                                        output.string()};
    std::vector<char*> argv;
    for (std::string& argument : command) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    int status = 1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
        waitpid(pid, &status, 0);
    const double elapsed = Seconds(Clock::now() - start);
    posix_spawn_file_actions_destroy(&actions);
    if (status != 0) throw std::runtime_error("ffmpeg failed");
    return elapsed;
}

void ShowProbe(const char* who, const fs::path& output) {
    const std::string command =
        "ffprobe -v error -show_entries format=duration,bit_rate:stream=codec_name,sample_rate,"
        "channels -of compact=p=0:nk=0 '" +
        output.string() + "' | tr '\\n' ' '";
    std::printf("    %-6s ", who);
    std::fflush(stdout);
    if (std::system(command.c_str()) != 0) std::printf("(ffprobe failed)");
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const std::chrono::milliseconds interval(argc > 2 ? std::max(1, std::atoi(argv[2])) : 50);
    const fs::path scratch = fs::temp_directory_path() / "muravel-mp3-bench";
    fs::create_directories(scratch);
    const fs::path ours = scratch / "road.mp3";
    const fs::path peer = scratch / "peer.mp3";
    std::printf("MP3 road (Save, poll every %lld ms) vs ffmpeg -c:a libmp3lame, %d runs each\n",
                static_cast<long long>(interval.count()), runs);
    for (const int seconds : {60, 600}) {
        const fs::path input = Input(seconds);
        // One run of each first, unmeasured: the files and the tools are in the cache.
        RunRoad(input, ours, interval);
        RunPeer(input, peer);
        std::vector<double> road, direct;
        for (int run = 0; run < runs; ++run) {
            road.push_back(RunRoad(input, ours, interval));
            direct.push_back(RunPeer(input, peer));
        }
        const double roadMedian = Median(road);
        const double peerMedian = Median(direct);
        std::printf("  %4d s input: road %.3f s, ffmpeg %.3f s, ratio %.2f\n", seconds, roadMedian,
                    peerMedian, roadMedian / peerMedian);
        ShowProbe("road", ours);
        ShowProbe("ffmpeg", peer);
    }
    fs::remove_all(scratch);
    return 0;
}
