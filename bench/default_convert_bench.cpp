// What `muravel convert IN OUT.mp4` with no options writes, against HandBrakeCLI's "Fast 1080p30"
// preset on the same input: the output's size and the wall time, each run interleaved with the
// peer's, medians and their ratios. The default is meant to be comparable: within 30 % of the
// peer's size. MURAVEL_BENCH_BEFORE_BIN names the bin directory of an earlier build, whose
// muravel then runs in the same rounds for a before-and-after figure.
//
//   default_convert_bench [ROUNDS]   (MURAVEL_BENCH_BIN: the bin directory holding muravel)
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "bench_media.h"
#include "stamping_tool.h"

namespace fs = std::filesystem;

namespace {

constexpr char kPeer[] = "/usr/bin/HandBrakeCLI";

fs::path BinDir() {
    if (const char* dir = std::getenv("MURAVEL_BENCH_BIN")) return dir;
    return fs::path(MURAVEL_BENCH_FIXTURE_DIR).parent_path() / "bin";
}

// Ten seconds of 1080p at 30 frames per second with moving grain, so that the encoders have
// detail to spend bits on, at a source-like 15 Mbit/s; stereo AAC at 192 kbit/s.
fs::path Input() {
    return bench::MakeMedia("grain_1080p30_10s.mov",
                            "-f lavfi -i testsrc2=size=1920x1080:rate=30:duration=10,"
                            "noise=alls=12:allf=t -f lavfi -i "
                            "sine=frequency=440:sample_rate=48000:duration=10 -ac 2 "
                            "-c:v libx264 -preset ultrafast -b:v 15M -c:a aac -b:a 192k");
}

struct TRun {
    double seconds = 0;
    double megabytes = 0;
};

TRun Run(const std::vector<std::string>& argv, const fs::path& output) {
    std::error_code ignored;
    fs::remove(output, ignored);
    const std::int64_t begun = bench::WallNs();
    const int status = bench::WaitFor(bench::Spawn(argv));
    const double seconds = (bench::WallNs() - begun) / 1e9;
    if (status != 0 || !fs::exists(output)) throw std::runtime_error("failed: " + argv[0]);
    return {seconds, static_cast<double>(fs::file_size(output)) / 1e6};
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct TSeries {
    std::string name;
    std::vector<double> seconds, megabytes;
    void Add(const TRun& run) {
        seconds.push_back(run.seconds);
        megabytes.push_back(run.megabytes);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (!fs::exists(kPeer)) {
        std::cout << "default_convert_bench: no " << kPeer
                  << " (apt-get install handbrake-cli); skipped\n";
        return 0;
    }
    const int rounds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 5;
    const fs::path input = Input();
    const fs::path dir = fs::path(MURAVEL_BENCH_FIXTURE_DIR) / "default_convert";
    fs::create_directories(dir);
    std::optional<fs::path> before;
    if (const char* bin = std::getenv("MURAVEL_BENCH_BEFORE_BIN")) before = fs::path(bin);

    TSeries ours{"muravel convert IN OUT.mp4"}, peer{"HandBrakeCLI Fast 1080p30"},
        earlier{"muravel before"};
    for (int round = 0; round < rounds; ++round) {
        ours.Add(Run({(BinDir() / "muravel").string(), "convert", input.string(),
                      (dir / "ours.mp4").string()},
                     dir / "ours.mp4"));
        peer.Add(Run({kPeer, "-i", input.string(), "-o", (dir / "peer.mp4").string(), "--preset",
                      "Fast 1080p30"},
                     dir / "peer.mp4"));
        if (before)
            earlier.Add(Run({(*before / "muravel").string(), "convert", input.string(),
                             (dir / "before.mp4").string()},
                            dir / "before.mp4"));
    }
    std::printf("default conversion of %s, %d rounds interleaved, medians\n",
                input.filename().c_str(), rounds);
    std::vector<const TSeries*> all{&ours, &peer};
    if (before) all.push_back(&earlier);
    for (const TSeries* series : all)
        std::printf("  %-28s %7.2f MB  %6.2f s\n", series->name.c_str(), Median(series->megabytes),
                    Median(series->seconds));
    std::printf("  size ratio ours/peer  %.2f (target 0.70 to 1.30)\n",
                Median(ours.megabytes) / Median(peer.megabytes));
    std::printf("  time ratio ours/peer  %.2f\n", Median(ours.seconds) / Median(peer.seconds));
    if (before) {
        std::printf("  size ratio before/peer  %.2f\n",
                    Median(earlier.megabytes) / Median(peer.megabytes));
        std::printf("  time ratio before/peer  %.2f\n",
                    Median(earlier.seconds) / Median(peer.seconds));
    }
    return 0;
}
