// The conversion road's own cost: a whole conversion through Save and polling against the same
// converter tool command run directly, one poll with a live child, and Close to the child's end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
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

// Times one conversion along two routes: through CVideoConverter with polling, and by spawning the
// tool it launched again with the same arguments. The first benchmark reads the live child's
// command line from /proc and keeps it in ToolCommand(), where the second finds it, so the two
// must run in that order in one process. The other two benchmarks use a conversion only as
// background, measuring a single poll and then Close. The child lookup takes the first child it
// finds, so nothing else here may have a child running at that moment.
extern char** environ;
namespace fs = std::filesystem;

namespace {

using bench::LongMp4;
using bench::MakeMedia;

// Callers use the result's Get() inside one full expression, so the temporary string lives until
// the converter call has returned.
com::CBstr Name(const fs::path& path) { return com::CBstr(*platform::Utf8ToUtf16(path.string())); }

fs::path Output() { return fs::temp_directory_path() / "muravel-bench-out.mp4"; }

class CConverter {
  public:
    CConverter() {
        void* face = nullptr;
        if (CVideoConverter::CreateInstance(IID_IVideoConverter6, &face) != S_OK)
            throw std::runtime_error("CreateInstance failed");
        m_face = static_cast<IVideoConverter6*>(face);
        // A second view of the same object, for calling the class directly. The reference is held
        // through m_face, so the destructor releases that pointer alone.
        m_object = CVideoConverter::FromUnknown(m_face);
        if (m_object->Open(Name(LongMp4()).Get()) != S_OK) throw std::runtime_error("Open failed");
        m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_MPEG4, 1280, 720, 25, 2000000);
        m_object->SetOutputAudioFormat(ORV_AUDIO_FORMAT_AAC, 128000, 48000, 2);
    }
    ~CConverter() { m_face->Release(); }
    CVideoConverter* operator->() const { return m_object; }

  private:
    IVideoConverter6* m_face = nullptr;
    CVideoConverter* m_object = nullptr;
};

// The pid of this process's one child, from the kernel's list.
int ChildPid() {
    // The kernel lists a child under the thread that started it, so the threads are searched in
    // turn. A child that has ended but has not been waited for is still listed; 0 means no child
    // was found.
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream children(task.path() / "children");
        int pid = 0;
        if (children >> pid) return pid;
    }
    return 0;
}

std::vector<std::string> CommandLineOf(int pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::vector<std::string> arguments;
    // The kernel separates arguments with NUL bytes, so "tool\0-y\0" gives two strings. For pid 0
    // there is no such file and the result is empty, which leaves ToolCommand() to be filled on a
    // later pass.
    for (std::string argument; std::getline(file, argument, '\0');) arguments.push_back(argument);
    return arguments;
}

double PollToEnd(CConverter& converter, std::chrono::milliseconds interval) {
    double time = 0;
    TORVConverterErrorCode code = ORV_CONVERTER_ERROR_SUCCESS;
    for (;;) {
        converter->GetTimeProcessedEx(&time, &code);
        // A time of -1.0 is the end mark. The sleep comes after each poll that misses it, so an
        // end just after a poll is noticed up to one interval late: with 50 ms, that much can be
        // added to the figure.
        if (time == -1.0) return time;
        std::this_thread::sleep_for(interval);
    }
}

std::vector<std::string>& ToolCommand() {
    static std::vector<std::string> command;
    return command;
}

void BM_SaveAndPollEvery50ms(benchmark::State& state) {
    CConverter converter;
    for (auto _ : state) {
        converter->Save(Name(Output()).Get());
        // The command can be read only while the tool lives, so this stands between Save and the
        // polling. It costs one lookup, in the first repetition that finds a child.
        if (ToolCommand().empty()) ToolCommand() = CommandLineOf(ChildPid());
        PollToEnd(converter, std::chrono::milliseconds(50));
    }
}
// Benchmarks run in the order they are registered, so this one has to stay above
// BM_SameToolCommandDirectly.
BENCHMARK(BM_SaveAndPollEvery50ms)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

void BM_SameToolCommandDirectly(benchmark::State& state) {
    if (ToolCommand().empty()) {
        state.SkipWithError("run after BM_SaveAndPollEvery50ms");
        return;
    }
    std::vector<char*> argv;
    // These pointers borrow from the static strings, which must stay unchanged until the last
    // spawn.
    for (std::string& argument : ToolCommand()) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = 0;
        // posix_spawn takes argv[0] as a path and does not search PATH. Output and errors go to
        // /dev/null, opened in the child.
        posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        int status = 0;
        waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
}
BENCHMARK(BM_SameToolCommandDirectly)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

void BM_RunningPoll(benchmark::State& state) {
    CConverter converter;
    converter->Save(Name(Output()).Get());
    double time = 0;
    TORVConverterErrorCode code = ORV_CONVERTER_ERROR_SUCCESS;
    for (auto _ : state) {
        converter->GetTimeProcessedEx(&time, &code);
        benchmark::DoNotOptimize(time);
    }
    // The last reading shows whether the conversion outlived the loop; if it did not, some polls
    // measured an idle converter.
    if (time == -1.0) state.SkipWithError("the conversion ended during the measurement");
    converter->Close();
}
BENCHMARK(BM_RunningPoll)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_CloseUntilTheToolHasEnded(benchmark::State& state) {
    CConverter converter;
    for (auto _ : state) {
        state.PauseTiming();
        converter->Save(Name(Output()).Get());
        double time = 0;
        TORVConverterErrorCode code = ORV_CONVERTER_ERROR_SUCCESS;
        // Waits, untimed, until a full second of media is processed, so that Close meets a tool at
        // work and not one still starting.
        while (converter->GetTimeProcessedEx(&time, &code) == S_OK && time < 1.0 && time != -1.0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        state.ResumeTiming();
        converter->Close();
        // This look at /proc falls inside the timed part. Close has to have waited for the child
        // as well as ended it, or the pid would still be listed.
        if (ChildPid() != 0) state.SkipWithError("the tool survived Close");
    }
}
BENCHMARK(BM_CloseUntilTheToolHasEnded)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
