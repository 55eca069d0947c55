// Our Monkey's Audio encoder against the reference console encoder, side by side in one run, on a
// music-like 44.1 kHz 16-bit stereo signal of 60 s and of 5 min at every level:
//  - one thread, ours and the reference each pinned to the same core with taskset, interleaved
//    (the order alternating from run to run), median wall and CPU time and the ratio ours / theirs;
//  - ours on every hardware thread (at most 8) against the reference's one-thread figure on the
//    5-minute file, with CPU time.
// Both sides run as child processes under /usr/bin/time, reading the WAV file and writing the APE
// file, so process start and file access weigh the same on both. The outputs are compared byte for
// byte as a check that both did the same work.
//
//   ape_speed_bench [--runs N] [--core C] [--short-only]
//   ape_speed_bench --encode in.wav out.ape level threads   (the child that runs ours)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "audio/ape/encoder.h"
#include "bench_media.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(std::size_t(fs::file_size(path)));
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    return bytes;
}

// File to file on the streaming path the component uses, as the reference works.
int EncodeChild(const char* wavPath, const char* apePath, int level, unsigned threads) {
    ape::EncodeOptions options;
    options.threads = threads;
    return ape::CompressFile(wavPath, apePath, level, options) == ape::Error::kNone ? 0 : 3;
}

// Chords with tremolo and vibrato, a slow swell and pink noise: tonal like music, not trivially
// predictable.
fs::path MusicLike(int seconds) {
    const std::string d = std::to_string(seconds);
    const std::string left =
        "0.22*sin(2*PI*220*t)*(0.6+0.4*sin(2*PI*0.7*t))"
        "+0.16*sin(2*PI*277.18*t+2.5*sin(2*PI*5.1*t))"
        "+0.12*sin(2*PI*329.63*t)*abs(sin(2*PI*0.23*t))"
        "+0.07*sin(2*PI*880*t+sin(2*PI*3*t))*(0.5+0.5*sin(2*PI*0.11*t))";
    const std::string right =
        "0.20*sin(2*PI*220.5*t+0.3)*(0.6+0.4*sin(2*PI*0.6*t))"
        "+0.15*sin(2*PI*164.81*t+2*sin(2*PI*4.3*t))"
        "+0.12*sin(2*PI*392*t)*abs(sin(2*PI*0.19*t+1))"
        "+0.06*sin(2*PI*1320*t)*(0.5+0.5*sin(2*PI*0.13*t))";
    return bench::MakeMedia(
        "music_like_" + d + "s.wav",
        "-f lavfi -i \"aevalsrc='" + left + "|" + right + "':s=44100:d=" + d +
            "\" -f lavfi -i anoisesrc=color=pink:seed=7:amplitude=0.08:sample_rate=44100:d=" + d +
            " -filter_complex \"[1:a]pan=stereo|c0=c0|c1=c0,volume='0.6+0.4*sin(2*PI*0.05*t)'"
            ":eval=frame[n];[0:a][n]amix=inputs=2:normalize=0\" -c:a pcm_s16le -ar 44100");
}

fs::path ReferenceEncoder() {
#ifdef MURAVEL_APE_REFERENCE_ENCODER
    return MURAVEL_APE_REFERENCE_ENCODER;
#else
    return {};
#endif
}

struct Timing {
    double wall = 0;
    double cpu = 0;
};

// Runs `command` under /usr/bin/time; wall time as seen from here, CPU time (user + system) of
// the child.
Timing Run(const std::string& command) {
    const fs::path times = fs::path(MURAVEL_BENCH_FIXTURE_DIR) / "speed_bench.times";
    const std::string full =
        "/usr/bin/time -f '%U %S' -o '" + times.string() + "' " + command + " > /dev/null 2>&1";
    const auto start = std::chrono::steady_clock::now();
    if (std::system(full.c_str()) != 0) throw std::runtime_error("failed: " + command);
    Timing t;
    t.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::ifstream in(times);
    double user = 0, system = 0;
    in >> user >> system;
    t.cpu = user + system;
    return t;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Side {
    std::vector<double> wall, cpu;
    void Add(const Timing& t) {
        wall.push_back(t.wall);
        cpu.push_back(t.cpu);
    }
};

std::string Uptime() {
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

bool SameBytes(const fs::path& a, const fs::path& b) { return ReadAll(a) == ReadAll(b); }

}  // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::string(argv[1]) == "--encode")
        return EncodeChild(argv[2], argv[3], std::atoi(argv[4]), unsigned(std::atoi(argv[5])));

    int runs = 5;
    unsigned core = std::max(1u, std::thread::hardware_concurrency()) - 1;
    bool shortOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        if (a == "--core" && i + 1 < argc) core = unsigned(std::atoi(argv[++i]));
        if (a == "--short-only") shortOnly = true;
    }
    const std::string self = fs::absolute(argv[0]).string();
    const fs::path reference = ReferenceEncoder();
    const bool haveReference = !reference.empty() && fs::exists(reference);
    if (!haveReference)
        std::printf("The reference encoder is not beside the project: our figures only.\n");
    const unsigned allThreads = std::min(8u, std::max(1u, std::thread::hardware_concurrency()));
    const std::string pin = "taskset -c " + std::to_string(core) + " ";
    const fs::path dir = MURAVEL_BENCH_FIXTURE_DIR;
    const int levels[] = {1000, 2000, 3000, 4000, 5000};

    std::vector<std::pair<std::string, fs::path>> signals = {{"60 s", MusicLike(60)}};
    if (!shortOnly) signals.push_back({"5 min", MusicLike(300)});

    std::printf("Load before: %s; %d runs, one thread pinned to core %u\n", Uptime().c_str(), runs,
                core);
    std::printf("\n%-6s %-5s %10s %10s %10s %10s %8s %9s %9s\n", "signal", "level", "ours s",
                "ref s", "ours cpu", "ref cpu", "ratio", "cpu ratio", "identical");
    std::vector<double> referenceLong(5, 0), referenceLongCpu(5, 0);
    for (const auto& [label, wav] : signals) {
        for (int li = 0; li < 5; ++li) {
            const int level = levels[li];
            const fs::path oursApe = dir / ("speed_ours_" + std::to_string(level) + ".ape");
            const fs::path refApe = dir / ("speed_ref_" + std::to_string(level) + ".ape");
            const std::string ours = pin + "'" + self + "' --encode '" + wav.string() + "' '" +
                                     oursApe.string() + "' " + std::to_string(level) + " 1";
            const std::string theirs = pin + "'" + reference.string() + "' '" + wav.string() +
                                       "' '" + refApe.string() + "' -c" + std::to_string(level);
            Side o, r;
            for (int run = 0; run < runs; ++run) {
                if (haveReference && run % 2 == 1) r.Add(Run(theirs));
                o.Add(Run(ours));
                if (haveReference && run % 2 == 0) r.Add(Run(theirs));
            }
            const double ow = Median(o.wall), oc = Median(o.cpu);
            if (haveReference) {
                const double rw = Median(r.wall), rc = Median(r.cpu);
                if (label == "5 min") {
                    referenceLong[std::size_t(li)] = rw;
                    referenceLongCpu[std::size_t(li)] = rc;
                }
                std::printf("%-6s %-5d %10.3f %10.3f %10.3f %10.3f %8.3f %9.3f %9s\n",
                            label.c_str(), level, ow, rw, oc, rc, ow / rw, oc / rc,
                            SameBytes(oursApe, refApe) ? "yes" : "NO");
            } else {
                std::printf("%-6s %-5d %10.3f %10s %10.3f %10s %8s %9s\n", label.c_str(), level, ow,
                            "-", oc, "-", "-", "-");
            }
            std::fflush(stdout);
        }
    }

    if (!shortOnly) {
        const fs::path wav = signals.back().second;
        std::printf("\nOurs on %u threads (unpinned), 5 min, against the reference on one core\n",
                    allThreads);
        std::printf("%-5s %10s %10s %10s %10s %10s %10s\n", "level", "ours s", "ours cpu", "ref s",
                    "ref cpu", "speed-up", "cpu ratio");
        for (int li = 0; li < 5; ++li) {
            const int level = levels[li];
            const fs::path oursApe = dir / ("speed_ours_mt_" + std::to_string(level) + ".ape");
            const std::string ours = "'" + self + "' --encode '" + wav.string() + "' '" +
                                     oursApe.string() + "' " + std::to_string(level) + " " +
                                     std::to_string(allThreads);
            Side o;
            for (int run = 0; run < runs; ++run) o.Add(Run(ours));
            const double ow = Median(o.wall), oc = Median(o.cpu);
            const double rw = referenceLong[std::size_t(li)];
            const double rc = referenceLongCpu[std::size_t(li)];
            if (haveReference) {
                std::printf("%-5d %10.3f %10.3f %10.3f %10.3f %9.2fx %10.2f\n", level, ow, oc, rw,
                            rc, rw / ow, oc / rc);
            } else {
                std::printf("%-5d %10.3f %10.3f %10s %10s %10s %10s\n", level, ow, oc, "-", "-",
                            "-", "-");
            }
            std::fflush(stdout);
        }
    }
    std::printf("\nLoad after: %s\n", Uptime().c_str());
    return 0;
}
