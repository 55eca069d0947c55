// The decode of an APE input as its road runs it, into a temporary file of its own in the
// directory given, held in the middle: it says "ready" after its first frame and then waits to be
// killed.
//   held_decode_child INPUT.ape DIRECTORY
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

#include "audio/ape_input/interval_wav.h"
#include "platform/files.h"
#include "platform/path_text.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::optional<std::filesystem::path> wav =
        platform::CreateUniqueTempFile(platform::Utf8Path(argv[2]), "ORV");
    if (!wav) return 3;
    const ape::Error error = audio::WriteIntervalWav(
        argv[1], platform::PathUtf8(*wav).c_str(), 0.0, 0.0,
        [] {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
            for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
            return true;
        },
        nullptr);
    return error == ape::Error::kNone ? 4 : 5;
}
