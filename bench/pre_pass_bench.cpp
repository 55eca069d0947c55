// The audio pre-pass of the process road: how long Save takes to return for inputs whose audio
// goes through the pre-pass (24-bit PCM) against the same inputs whose audio does not (16-bit
// PCM), at 1 and 60 minutes; and a 5 s interval of a 10-minute input converted through Save and
// polling against one run of the converter tool that makes the same output from the input alone.
// Each figure is the median of interleaved runs; the ratios are the targets' measure.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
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

constexpr int kRounds = 7;
constexpr double kIntervalStart = 300.0;
constexpr double kIntervalLength = 5.0;

com::CBstr Name(const fs::path& path) { return com::CBstr(*platform::Utf8ToUtf16(path.string())); }

// A tiny picture and mono PCM: the audio is what the pre-pass reads.
fs::path TinyVideoWithPcm(int minutes, const char* pcm) {
    const std::string seconds = std::to_string(minutes * 60);
    return bench::MakeMedia(
        "prepass_" + std::string(pcm) + "_" + std::to_string(minutes) + "min.mov",
        "-f lavfi -i testsrc=size=160x120:rate=5:duration=" + seconds +
            " -f lavfi -i sine=frequency=440:sample_rate=22050:duration=" + seconds +
            " -c:v mpeg4 -c:a " + pcm);
}

// Ten minutes of a small picture with stereo 24-bit PCM at 48 kHz.
fs::path TenMinutesOfS24() {
    return bench::MakeMedia("prepass_s24_stereo_10min.mov",
                            "-f lavfi -i testsrc=size=160x120:rate=10:duration=600 "
                            "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=600 "
                            "-ac 2 -c:v mpeg4 -c:a pcm_s24le");
}

double Milliseconds(Clock::duration elapsed) {
    return std::chrono::duration<double, std::milli>(elapsed).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

class CConverter {
  public:
    explicit CConverter(const fs::path& input) {
        void* face = nullptr;
        if (CVideoConverter::CreateInstance(IID_IVideoConverter6, &face) != S_OK)
            throw std::runtime_error("CreateInstance failed");
        m_face = static_cast<IVideoConverter6*>(face);
        m_object = CVideoConverter::FromUnknown(m_face);
        if (m_object->Open(Name(input).Get()) != S_OK)
            throw std::runtime_error("Open failed: " + input.string());
        m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_MPEG4, 160, 120, 10, 200000);
        m_object->SetOutputAudioFormat(ORV_AUDIO_FORMAT_AAC, 96000, 44100, 2);
    }
    ~CConverter() { m_face->Release(); }
    CConverter(const CConverter&) = delete;
    CConverter& operator=(const CConverter&) = delete;
    CVideoConverter* operator->() const { return m_object; }

  private:
    IVideoConverter6* m_face = nullptr;
    CVideoConverter* m_object = nullptr;
};

// The pids of this process's children, from the kernel's lists.
std::vector<int> ChildPids() {
    std::vector<int> pids;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream children(task.path() / "children");
        for (int pid = 0; children >> pid;) pids.push_back(pid);
    }
    return pids;
}

std::vector<std::string> CommandLineOf(int pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::vector<std::string> arguments;
    for (std::string argument; std::getline(file, argument, '\0');) arguments.push_back(argument);
    return arguments;
}

bool Holds(const std::vector<std::string>& arguments, const std::string& argument) {
    return std::find(arguments.begin(), arguments.end(), argument) != arguments.end();
}

// Save's own time; Close ends what it started before the next round.
double TimeSave(CConverter& converter, const fs::path& output) {
    const Clock::time_point start = Clock::now();
    const HRESULT saved = converter->Save(Name(output).Get());
    const double elapsed = Milliseconds(Clock::now() - start);
    if (saved != S_OK) throw std::runtime_error("Save failed");
    converter->Close();
    return elapsed;
}

// Save and polling every 5 ms to the end; the converter tool's command line is kept in
// `command` (the run that maps streams, not the pre-pass).
double TimeConversion(CConverter& converter, const fs::path& output,
                      std::vector<std::string>& command) {
    const Clock::time_point start = Clock::now();
    if (converter->Save(Name(output).Get()) != S_OK) throw std::runtime_error("Save failed");
    double time = 0;
    TORVConverterErrorCode code = ORV_CONVERTER_ERROR_SUCCESS;
    while (converter->GetTimeProcessedEx(&time, &code) == S_OK && time != -1.0) {
        if (command.empty())
            for (int pid : ChildPids())
                if (std::vector<std::string> line = CommandLineOf(pid); Holds(line, "-map"))
                    command = std::move(line);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const double elapsed = Milliseconds(Clock::now() - start);
    TORVConverterErrorCode last = ORV_CONVERTER_ERROR_SUCCESS;
    converter->GetConverterLastError(&last);
    if (last != ORV_CONVERTER_ERROR_SUCCESS || !fs::exists(output))
        throw std::runtime_error("the conversion failed");
    return elapsed;
}

// The road's converter command with the input's own audio in place of the pre-pass WAV: what the
// tool alone runs to make the same output.
std::vector<std::string> WithoutThePrePass(std::vector<std::string> command,
                                           const fs::path& output) {
    std::vector<std::string> peer;
    for (std::size_t i = 0; i < command.size(); ++i) {
        const bool wavInput = command[i] == "-i" && i + 1 < command.size() &&
                              command[i + 1].find("ORV") != std::string::npos;
        if (wavInput) {
            if (peer.size() >= 2 && peer[peer.size() - 2] == "-itsoffset")
                peer.resize(peer.size() - 2);
            ++i;
            continue;
        }
        peer.push_back(command[i] == "1:0" ? std::string("0:1") : command[i]);
    }
    peer.back() = output.string();
    return peer;
}

double TimeTool(std::vector<std::string> command) {
    std::vector<char*> argv;
    for (std::string& argument : command) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
        waitpid(pid, &status, 0);
    const double elapsed = Milliseconds(Clock::now() - start);
    posix_spawn_file_actions_destroy(&actions);
    if (status != 0) throw std::runtime_error("the tool failed");
    return elapsed;
}

void SaveReturnTimes() {
    struct TInput {
        const char* label;
        CConverter converter;
        std::vector<double> times;
    };
    TInput inputs[] = {
        {"1 min, 24-bit PCM (pre-pass)", CConverter(TinyVideoWithPcm(1, "pcm_s24le")), {}},
        {"1 min, 16-bit PCM (none)", CConverter(TinyVideoWithPcm(1, "pcm_s16le")), {}},
        {"60 min, 24-bit PCM (pre-pass)", CConverter(TinyVideoWithPcm(60, "pcm_s24le")), {}},
        {"60 min, 16-bit PCM (none)", CConverter(TinyVideoWithPcm(60, "pcm_s16le")), {}},
    };
    const fs::path output = fs::temp_directory_path() / "muravel-bench-prepass.mp4";
    for (TInput& input : inputs) TimeSave(input.converter, output);  // the tool's dialect, once
    for (int round = 0; round < kRounds; ++round)
        for (TInput& input : inputs) input.times.push_back(TimeSave(input.converter, output));
    fs::remove(output);

    std::printf("Save's return time, median of %d interleaved rounds\n", kRounds);
    for (const TInput& input : inputs)
        std::printf("  %-32s %9.2f ms\n", input.label, Median(input.times));
    for (int minutes : {1, 60}) {
        const TInput* with = minutes == 1 ? &inputs[0] : &inputs[2];
        std::printf("  %2d min: with / without the pre-pass %8.2f\n", minutes,
                    Median(with->times) / Median(with[1].times));
    }
}

void IntervalConversion() {
    CConverter converter(TenMinutesOfS24());
    converter->SetTimeInterval(kIntervalStart, kIntervalLength);
    const fs::path ours = fs::temp_directory_path() / "muravel-bench-interval.mp4";
    const fs::path peerOutput = fs::temp_directory_path() / "muravel-bench-interval-peer.mp4";
    std::vector<std::string> command;
    TimeConversion(converter, ours, command);  // the tool's dialect, and its command line
    if (command.empty()) throw std::runtime_error("the converter command was not seen");
    const std::vector<std::string> peer = WithoutThePrePass(command, peerOutput);
    std::printf("\nThe tool alone:");
    for (const std::string& argument : peer) std::printf(" %s", argument.c_str());
    std::printf("\n");

    std::vector<double> oursTimes, peerTimes;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::string> seen;
        oursTimes.push_back(TimeConversion(converter, ours, seen));
        peerTimes.push_back(TimeTool(peer));
    }
    fs::remove(ours);
    fs::remove(peerOutput);
    std::printf("A %.0f s interval at %.0f s of a 10-minute input, median of %d interleaved runs\n",
                kIntervalLength, kIntervalStart, kRounds);
    std::printf("  Save and polls every 5 ms %9.1f ms\n", Median(oursTimes));
    std::printf("  one converter tool run    %9.1f ms\n", Median(peerTimes));
    std::printf("  ratio                     %9.2f\n", Median(oursTimes) / Median(peerTimes));
}

}  // namespace

int main() {
    try {
        SaveReturnTimes();
        IntervalConversion();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "pre_pass_bench: %s\n", failure.what());
        return 1;
    }
    return 0;
}
