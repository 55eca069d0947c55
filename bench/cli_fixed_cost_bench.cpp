// What `muravel convert` costs around the converter tool: the time from the command's start to
// the tool's start (start-up, Open, the dialect detection), and the time from the tool's end to
// the command's exit (the end notice), through the COM faces and through the direct entry. The
// tool is the stamping tool (stamping_tool.h), which notes both moments. The peer of the first
// is `ffprobe` on the same input, a bare program that starts, loads the media libraries and opens
// the file; the dialect cache lives in a private cache directory, warmed by the first round.
//
//   cli_fixed_cost_bench [ROUNDS]   (MURAVEL_BENCH_BIN: the bin directory holding muravel)
#include <algorithm>
#include <cstdio>
#include <iostream>

#include "bench_media.h"
#include "stamping_tool.h"

namespace fs = std::filesystem;

namespace {

fs::path BinDir() {
    if (const char* dir = std::getenv("MURAVEL_BENCH_BIN")) return dir;
    return fs::path(MURAVEL_BENCH_FIXTURE_DIR).parent_path() / "bin";
}

struct TRun {
    double toStart = 0;    // ms from the command's start to the tool's start
    double endNotice = 0;  // ms from the tool's end to the command's exit
};

TRun RunConvert(const bench::CStampingTools& tools, const std::vector<std::string>& environment,
                const fs::path& input, const fs::path& output, bool direct) {
    tools.Clear();
    std::vector<std::string> argv{(BinDir() / "muravel").string(),
                                  "convert",
                                  input.string(),
                                  output.string(),
                                  "--video",
                                  "mpeg4",
                                  "--audio",
                                  "aac",
                                  "-y"};
    if (direct) argv.push_back("--direct");
    const std::int64_t begun = bench::WallNs();
    const int status = bench::WaitFor(bench::Spawn(argv, environment));
    const std::int64_t exited = bench::WallNs();
    const std::int64_t started = tools.Last("start"), ended = tools.Last("end");
    if (status != 0 || !started || !ended) throw std::runtime_error("muravel convert failed");
    return {(started - begun) / 1e6, (exited - ended) / 1e6};
}

double RunFfprobe(const fs::path& input) {
    const std::int64_t begun = bench::WallNs();
    bench::WaitFor(bench::Spawn({"/usr/bin/ffprobe", "-v", "quiet", input.string()}));
    return (bench::WallNs() - begun) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> status = bench::RunAsStampingTool(argc, argv)) return *status;
    const int rounds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 9;
    const fs::path input =
        bench::MakeMedia("h264_aac_320x240_2s.mp4",
                         "-f lavfi -i testsrc=size=320x240:rate=25:duration=2 -f lavfi -i "
                         "sine=frequency=440:sample_rate=44100:duration=2 -c:v libx264 -preset "
                         "ultrafast -c:a aac");
    const bench::CStampingTools tools(argv[0]);
    const fs::path output = tools.Dir() / "out.mp4";
    std::vector<std::string> cached = tools.Environment(bench::RealFfmpeg());
    cached.push_back("XDG_CACHE_HOME=" + (tools.Dir() / "cache").string());
    std::vector<std::string> uncached = cached;
    uncached.push_back("MURAVEL_NO_CACHE=1");
    RunConvert(tools, cached, input, output, false);  // warms the cache and the page cache

    std::vector<double> ffprobe, startCached, startUncached, startDirect, noticeCom, noticeDirect;
    for (int i = 0; i < rounds; ++i) {
        ffprobe.push_back(RunFfprobe(input));
        const TRun com = RunConvert(tools, cached, input, output, false);
        startCached.push_back(com.toStart);
        noticeCom.push_back(com.endNotice);
        startUncached.push_back(RunConvert(tools, uncached, input, output, false).toStart);
        const TRun direct = RunConvert(tools, cached, input, output, true);
        startDirect.push_back(direct.toStart);
        noticeDirect.push_back(direct.endNotice);
    }
    const double peer = bench::Median(ffprobe);
    std::printf("medians of %d interleaved rounds (ms)\n", rounds);
    std::printf("  ffprobe on the input (peer)              %8.1f\n", peer);
    std::printf("  to the tool's start, cache on            %8.1f  ratio %.2f\n",
                bench::Median(startCached), bench::Median(startCached) / peer);
    std::printf("  to the tool's start, cache off           %8.1f  ratio %.2f\n",
                bench::Median(startUncached), bench::Median(startUncached) / peer);
    std::printf("  to the tool's start, --direct, cache on  %8.1f  ratio %.2f\n",
                bench::Median(startDirect), bench::Median(startDirect) / peer);
    std::printf("  tool's end to exit (end notice), COM     %8.1f\n", bench::Median(noticeCom));
    std::printf("  tool's end to exit (end notice), direct  %8.1f\n", bench::Median(noticeDirect));
    return 0;
}
