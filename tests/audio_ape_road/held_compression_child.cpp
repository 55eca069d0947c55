// A compression as the APE road runs it, into an output staged beside the name given, held in
// the middle: it says "ready" once its first frames are written and then waits to be killed.
//   held_compression_child INPUT.wav OUTPUT.ape
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "audio/ape_road/monkey.h"
#include "conversion/staged_output.h"
#include "platform/path_text.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    std::optional<conversion::CStagedOutput> staged =
        conversion::CStagedOutput::Beside(platform::Utf8Path(argv[2]));
    if (!staged) return 3;
    CMonkey monkey;
    if (monkey.Compress(platform::PathUtf16(platform::Utf8Path(argv[1])),
                        platform::PathUtf16(staged->Path()), 2000) != 0)
        return 4;
    while (monkey.Result() == CMonkey::kRunning) {
        const int progress = monkey.GetProgress();
        if (progress > 0 && progress < CMonkey::kComplete) {
            // The worker's next progress report waits on this lock, so the kill finds the
            // compression unfinished.
            const std::lock_guard hold(monkey.WorkerLock());
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
            for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 5;
}
