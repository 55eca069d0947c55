// Peak memory of our Monkey's Audio encoder and decoder against the reference console encoder,
// on 1-minute and 60-minute inputs of 44.1 kHz 16-bit stereo music-like sound, at every level.
//
// Every run is a child process of its own: a measuring process runs it and reports the peak
// resident memory of its largest child. Ours encodes on one thread and on every hardware thread
// (at most 8); the reference (`../shared/tools/mac-reference/mac`, single-threaded, when it is
// beside the project) encodes the same input and decodes our file. Figures are printed, never
// judged: the note records them.
//
//   ape_memory_bench [minutes ...]     (default: 1 60)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "audio/ape/decoder.h"
#include "audio/ape/encoder.h"
#include "audio/ape/frame_jobs.h"
#include "bench_media.h"
#include "platform/child_peak_memory.h"

namespace {

namespace fs = std::filesystem;

const int kLevels[] = {1000, 2000, 3000, 4000, 5000};

// A single quote cannot be escaped inside single quotes, so each one closes the string, adds an
// escaped quote and reopens it: it's becomes 'it'\''s'.
std::string Quoted(const fs::path& path) {
    std::string out = "'";
    for (const char c : path.string()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Asks the kernel for the running binary, so the child processes start the same program whatever
// argv[0] or the working directory is. This path exists on Linux only.
fs::path Self() { return fs::read_symlink("/proc/self/exe"); }

// An empty path means that the reference is absent. Measure then skips its runs and the tables
// show a dash.
fs::path Reference() {
    const fs::path reference =
        fs::path(MURAVEL_BENCH_SOURCE_DIR) / ".." / "shared" / "tools" / "mac-reference" / "mac";
    return fs::exists(reference) ? reference : fs::path();
}

// One minute of chords with tremolo and vibrato over pink noise, then as many minutes as asked
// by playing it again.
fs::path Input(int minutes) {
    const fs::path one = bench::MakeMedia(
        "ape_memory_1min.wav",
        "-f lavfi -i "
        "aevalsrc='0.35*sin(2*PI*220*t)*(0.6+0.4*sin(2*PI*0.5*t))+0.2*sin(2*PI*277.2*t+2*sin(2*PI*"
        "5*t))|0.3*sin(2*PI*329.6*t+0.3)+0.2*sin(2*PI*369.9*t)*(0.5+0.5*sin(2*PI*0.25*t))':s=44100:"
        "d=60 -f lavfi -i anoisesrc=color=pink:seed=3:amplitude=0.05:sample_rate=44100:duration=60 "
        "-filter_complex '[1:a]pan=stereo|c0=c0|c1=c0[n];[0:a][n]amix=inputs=2:normalize=0' "
        "-c:a pcm_s16le");
    // The other lengths are built from this file. The loop count is of extra plays, so 60 minutes
    // needs 59.
    if (minutes == 1) return one;
    return bench::MakeMedia(
        "ape_memory_" + std::to_string(minutes) + "min.wav",
        "-stream_loop " + std::to_string(minutes - 1) + " -i " + Quoted(one) + " -c:a pcm_s16le");
}

// Runs `command` in a measuring child; the peak resident memory of the command in KiB.
std::uint64_t PeakOf(const std::string& command) {
    // The command is quoted as a whole, so it reaches main as the single argument after --peak,
    // and the inner shell then splits it. A new measuring process per command is needed because
    // the figure is that of the largest child: in a shared one, an earlier big run would hide a
    // later small one.
    const std::string measuring = Quoted(Self()) + " --peak " + Quoted(command);
    FILE* pipe = popen(measuring.c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("cannot run " + measuring);
    char line[64] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    // pclose comes first in the condition, so the pipe is closed and the child waited for even
    // when nothing was read. A non-zero status means that the measured command failed.
    if (pclose(pipe) != 0 || !read) throw std::runtime_error("failed: " + command);
    return std::stoull(line);
}

// Divides by 1024, so 1536 KiB prints as 1.5.
std::string Mb(std::uint64_t kib) {
    std::ostringstream out;
    out.precision(1);
    out << std::fixed << double(kib) / 1024.0;
    return out.str();
}

// A zero divisor gives a dash instead of a division by zero.
std::string Ratio(std::uint64_t a, std::uint64_t b) {
    if (b == 0) return "-";
    std::ostringstream out;
    out.precision(2);
    out << std::fixed << double(a) / double(b);
    return out.str();
}

// The vectors hold one peak in KiB per input length, in the order of the minutes list, which the
// tables rely on when they index them. Without the reference, its two vectors stay empty.
struct Row {
    int level;
    std::vector<std::uint64_t> encodeOne, encodeAll, referenceEncode, decode, referenceDecode;
};

// Needs a non-empty, ascending list: the tables take the first entry as the shortest input and the
// last as the longest. main sees to both.
int Measure(const std::vector<int>& minutes) {
    const fs::path reference = Reference();
    const unsigned all = ape::FrameWorkers(0, 1000);
    const fs::path dir = fs::path(MURAVEL_BENCH_FIXTURE_DIR) / "ape_memory_runs";
    fs::create_directories(dir);
    const fs::path ape = dir / "ours.ape", wav = dir / "back.wav", ref = dir / "ref.ape";
    const std::string self = Quoted(Self());
    std::vector<Row> rows;
    for (const int level : kLevels) {
        Row row{level, {}, {}, {}, {}, {}};
        for (const int length : minutes) {
            const fs::path input = Input(length);
            // Lacks the thread count, which each of the two runs below appends as the last
            // argument.
            const std::string encode = self + " --encode " + Quoted(input) + " " + Quoted(ape) +
                                       " " + std::to_string(level);
            row.encodeAll.push_back(PeakOf(encode + " " + std::to_string(all)));
            // Overwrites the file of the run before, so both decoders below read the one-thread
            // output.
            row.encodeOne.push_back(PeakOf(encode + " 1"));
            row.decode.push_back(PeakOf(self + " --decode " + Quoted(ape) + " " + Quoted(wav)));
            // Removed at once to limit disk use: an hour of this audio is about 635 MB as WAV.
            fs::remove(wav);
            if (!reference.empty()) {
                const std::string mac = Quoted(reference) + " ";
                row.referenceEncode.push_back(PeakOf(mac + Quoted(input) + " " + Quoted(ref) +
                                                     " -c" + std::to_string(level)));
                // Decodes our file, not the reference's own, so both decoders get the same input.
                // The file must therefore stay until the end of this pass.
                row.referenceDecode.push_back(
                    PeakOf(mac + Quoted(ape) + " " + Quoted(wav) + " -d"));
                fs::remove(wav);
                fs::remove(ref);
            }
            fs::remove(ape);
            // Progress goes to stderr, so stdout can be redirected to keep the tables alone.
            std::cerr << "level " << level << ", " << length << " min measured\n";
        }
        rows.push_back(row);
    }

    std::cout << "Peak resident memory in MB (" << all << " threads for \"all\"); reference: "
              << (reference.empty() ? "absent" : reference.string()) << "\n\n";
    // Takes pointers to members of Row, so one body prints any pair of our figures and the
    // reference's as a Markdown table.
    const auto table = [&](const char* title, auto ours, auto theirs) {
        std::cout << title << "\n| level |";
        for (const int m : minutes)
            std::cout << " ours " << m << " min | reference " << m << " min |";
        // The first ratio shows how memory grows with length: near 1.00 means that the longest
        // input needs no more than the shortest.
        std::cout << " ours " << minutes.back() << "/" << minutes.front()
                  << " min | ours/reference " << minutes.back() << " min |\n|---|";
        for (std::size_t i = 0; i < minutes.size(); ++i) std::cout << "---|---|";
        std::cout << "---|---|\n";
        for (const Row& row : rows) {
            const std::vector<std::uint64_t>& o = row.*ours;
            const std::vector<std::uint64_t>& r = row.*theirs;
            std::cout << "| " << row.level << " |";
            for (std::size_t i = 0; i < minutes.size(); ++i)
                std::cout << " " << Mb(o[i]) << " | " << (r.empty() ? "-" : Mb(r[i])) << " |";
            std::cout << " " << Ratio(o.back(), o.front()) << " | "
                      << (r.empty() ? "-" : Ratio(o.back(), r.back())) << " |\n";
        }
        std::cout << "\n";
    };
    table("Encoding, one thread", &Row::encodeOne, &Row::referenceEncode);
    table("Encoding, all threads (the reference on one)", &Row::encodeAll, &Row::referenceEncode);
    table("Decoding (our files, by each decoder)", &Row::decode, &Row::referenceDecode);
    // Deletes only the scratch files. The input WAV files lie one directory up and are reused by
    // the next run.
    fs::remove_all(dir);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        // The program starts itself again in the three modes tested first, each recognised by its
        // flag and exact argument count. Anything else is taken as a list of minutes.
        if (!args.empty() && args[0] == "--peak" && args.size() == 2) {
            // The measured command's own output is not wanted.
            if (std::system((args[1] + " >/dev/null 2>&1").c_str()) != 0) return 1;
            // PeakOf parses this line. system has already waited for the command by now, so its
            // memory use is counted.
            std::cout << platform::LargestChildPeakMemoryKib() << "\n";
            return 0;
        }
        if (!args.empty() && args[0] == "--encode" && args.size() == 5) {
            ape::EncodeOptions options;
            // Arguments follow the order built in Measure: input, output, level, threads.
            options.threads = unsigned(std::stoul(args[4]));
            return ape::CompressFile(args[1].c_str(), args[2].c_str(), std::stoi(args[3]),
                                     options) == ape::Error::kNone
                       ? 0
                       : 1;
        }
        if (!args.empty() && args[0] == "--decode" && args.size() == 3) {
            return ape::DecompressFile(args[1].c_str(), args[2].c_str()) == ape::Error::kNone ? 0
                                                                                              : 1;
        }
        std::vector<int> minutes;
        // Text that is not a number makes stoi throw, which ends the program with status 2 through
        // the handler below.
        for (const std::string& arg : args) minutes.push_back(std::stoi(arg));
        if (minutes.empty()) minutes = {1, 60};
        // Lets the lengths be given in any order: 60 1 is measured and printed as 1, 60.
        std::sort(minutes.begin(), minutes.end());
        return Measure(minutes);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 2;
    }
}
