/*
 * Converts a list of inputs, several at a time, and reports on them together. RunBatch works out
 * each output name first and refuses the batch when two agree, before any directory is made or
 * conversion started. Threads then draw input indices from one shared counter and write each
 * outcome into the result of the same index, so the results need no lock. Once the threads are
 * joined, the summary is printed from those results and the exit status is derived from them.
 */
#include "batch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <set>
#include <thread>

#include "host/program_support.h"

namespace muravel_cli {

namespace fs = std::filesystem;

namespace {

constexpr int kUsageStatus = 2;
constexpr int kCancelledStatus = 130;

// The defaults describe an input no thread has taken. Its status is 0 as well, so success needs
// `started` and a zero status together.
struct TBatchResult {
    bool started = false;
    int status = 0;
    double seconds = 0;
};

// The search resumes after the inserted text, so a replacement that itself contains `from` is not
// expanded again and the loop ends. `from` must not be empty.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Units are decimal: 1500000 bytes give "1.5 MB" and 820000 give "820 KB". A file whose size
// cannot be read gives "-".
std::string SizeText(const std::string& file) {
    std::error_code error;
    const auto bytes = fs::file_size(file, error);
    if (error) return "-";
    char text[32];
    if (bytes >= 1000ull * 1000)
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    else
        std::snprintf(text, sizeof text, "%.0f KB", static_cast<double>(bytes) / 1e3);
    return text;
}

std::string ResultText(const TBatchResult& result) {
    if (!result.started) return "not started";
    if (result.status == 0) return "ok";
    // Must come before the test for values above 10, which would otherwise show 130 as code 120.
    if (result.status == kCancelledStatus) return "cancelled";
    // Statuses above 10 carry a code raised by 10: 17 reads "code 7", while 2 stays "status 2".
    if (result.status > 10) return "failed (code " + std::to_string(result.status - 10) + ")";
    return "failed (status " + std::to_string(result.status) + ")";
}

void PrintSummary(std::ostream& out, const TBatchPlan& plan,
                  const std::vector<TBatchResult>& results) {
    // The starting widths are the lengths of the headings "input" and "output". The loop only
    // widens them, which keeps the unsigned subtractions in `row` from wrapping.
    std::size_t inputWidth = 5, outputWidth = 6;
    for (std::size_t i = 0; i < plan.inputs.size(); ++i) {
        inputWidth = std::max(inputWidth, plan.inputs[i].size());
        outputWidth = std::max(outputWidth, BatchOutputName(plan, i).size());
    }
    auto row = [&](const std::string& n, const std::string& input, const std::string& output,
                   const std::string& result, const std::string& size, const std::string& time) {
        // Only the short last columns pass through the fixed buffer; names of any length are
        // written as strings.
        char line[64];
        std::snprintf(line, sizeof line, "%-17s %9s %7s", result.c_str(), size.c_str(),
                      time.c_str());
        // The min keeps the padding at zero, not wrapped round, once the number has more than
        // three digits.
        out << n << std::string(3 - std::min<std::size_t>(3, n.size()), ' ') << input
            << std::string(inputWidth - input.size() + 2, ' ') << output
            << std::string(outputWidth - output.size() + 2, ' ') << line << "\n";
    };
    row("#", "input", "output", "result", "size", "time");
    std::size_t succeeded = 0;
    for (std::size_t i = 0; i < plan.inputs.size(); ++i) {
        const TBatchResult& r = results[i];
        const std::string output = BatchOutputName(plan, i);
        char time[32];
        std::snprintf(time, sizeof time, "%.1f s", r.seconds);
        row(std::to_string(i + 1), plan.inputs[i], output, ResultText(r),
            r.status == 0 && r.started ? SizeText(output) : "-", r.started ? time : "-");
        if (r.started && r.status == 0) ++succeeded;
    }
    out << succeeded << " of " << plan.inputs.size() << " converted";
    if (succeeded != plan.inputs.size()) out << ", " << plan.inputs.size() - succeeded << " not";
    out << "\n" << std::flush;
}

}  // namespace

// Without a pattern, "in/clip.mov" with directory "out" and extension "mp4" gives "out/clip.mp4".
// The name depends only on the plan and the index, so the collision check, the conversion and the
// summary all arrive at the same one.
std::string BatchOutputName(const TBatchPlan& plan, std::size_t index) {
    const fs::path input(plan.inputs[index]);
    if (plan.pattern.empty())
        return (fs::path(plan.directory) / input.stem()).string() + "." + plan.extension;
    std::string name = plan.pattern;
    std::string extension = input.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    const std::string directory = input.parent_path().empty() ? "." : input.parent_path().string();
    ReplaceAll(name, "{name}", input.stem().string());
    ReplaceAll(name, "{ext}", extension);
    ReplaceAll(name, "{dir}", directory);
    ReplaceAll(name, "{n}", std::to_string(index + 1));
    // An absolute result stands as it is, even with a directory given: for "/a/clip.mov",
    // "{dir}/{name}-{n}.mp4" yields "/a/clip-1.mp4" when it is the first input.
    if (plan.directory.empty() || fs::path(name).is_absolute()) return name;
    return (fs::path(plan.directory) / name).string();
}

int RunBatch(const CComponent& component, const TConvertOptions& common, const TBatchPlan& plan) {
    std::set<std::string> outputs;
    for (std::size_t i = 0; i < plan.inputs.size(); ++i) {
        const std::string output = BatchOutputName(plan, i);
        // Paths are compared absolute and normalised, so "out/a.mp4" and "./out/a.mp4" count as
        // the same file. Typical clashes are "a/x.mov" and "b/x.mov", both going to "out/x.mp4".
        if (!outputs.insert(fs::absolute(output).lexically_normal().string()).second) {
            std::cerr << "muravel: two inputs of the batch would be written to " << output
                      << " (name them apart with --output-pattern and {n} or {dir})\n";
            return kUsageStatus;
        }
    }
    if (!plan.directory.empty()) {
        std::error_code error;
        fs::create_directories(plan.directory, error);
        if (error) {
            std::cerr << "muravel: cannot make the directory " << plan.directory << ": "
                      << error.message() << "\n";
            return kUsageStatus;
        }
    }
    // The direct entry watches stop requests of its own: one conversion at a time there.
    const int jobs = common.direct ? 1 : std::max(1, plan.jobs);
    if (common.direct && plan.jobs > 1)
        std::cerr << "muravel: --direct converts one file at a time\n";

    // One watch over stop requests for the whole batch: a stop ends the conversions that run
    // and starts no more.
    const host::CStopRequestScope stops;
    TConvertOptions each = common;
    if (!common.direct) each.stopRequests = &stops;
    // Bars of conversions side by side would overwrite each other: lines, each named.
    if (jobs > 1 && (each.progress == EProgressMode::kAuto || each.progress == EProgressMode::kBar))
        each.progress = EProgressMode::kLines;

    // Sized before any thread starts and not resized after, so references to its elements stay
    // valid while the threads write.
    std::vector<TBatchResult> results(plan.inputs.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        // The atomic increment hands each index to one thread only; an index past the end finishes
        // that thread's loop.
        for (std::size_t i = next++; i < plan.inputs.size(); i = next++) {
            // Looked at before each conversion, so an input taken after a stop keeps its defaults
            // and is listed as "not started".
            if (stops.Requested()) return;
            TConvertOptions options = each;
            options.input = plan.inputs[i];
            options.output = BatchOutputName(plan, i);
            const auto start = std::chrono::steady_clock::now();
            results[i].started = true;
            results[i].status =
                options.direct ? ConvertDirect(component, options) : Convert(component, options);
            results[i].seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
    };
    std::vector<std::thread> workers;
    const std::size_t threads =
        std::min<std::size_t>(static_cast<std::size_t>(jobs), plan.inputs.size());
    // The calling thread works too, hence the count from 1: four jobs and three inputs make two
    // extra threads.
    for (std::size_t t = 1; t < threads; ++t) workers.emplace_back(work);
    work();
    for (std::thread& worker : workers) worker.join();

    // With JSON progress the table goes to the error stream, to keep it out of standard output.
    PrintSummary(common.progress == EProgressMode::kJson ? std::cerr : std::cout, plan, results);
    // A stop outranks failures. Otherwise the first failure in input order decides, not the
    // earliest in time: statuses 0, 17, 11 return 17.
    if (stops.Requested()) return kCancelledStatus;
    for (const TBatchResult& result : results)
        if (result.status != 0) return result.status;
    return 0;
}

}  // namespace muravel_cli
