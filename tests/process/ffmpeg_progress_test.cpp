// The recognisers against the real converter tool's console text, read as the converter reads
// it: chunks of at most 1,024 bytes from a running child.
#include <gtest/gtest.h>

#include <thread>

#include "process/console_text.h"
#include "process/execute.h"
#include "process/tool_location.h"

namespace {

TEST(FfmpegConsoleTest, ProgressTimesGrowAndTheMarkersAppear) {
    const std::filesystem::path ffmpeg = FindTool("ffmpeg");
    if (ffmpeg.empty()) GTEST_SKIP() << "no ffmpeg on this machine";
    CExecute execute(ffmpeg, true, false);
    // -re paces the input in real time, so that several progress lines appear.
    ASSERT_TRUE(
        execute.Run({L"-re", L"-f", L"lavfi", L"-i", L"testsrc=duration=3:size=320x240:rate=25",
                     L"-stats_period", L"0.2", L"-f", L"null", L"-"}));
    std::string text;
    char buffer[1025] = {};
    for (;;) {
        const bool ended = execute.runState.load() != 1;
        while (std::size_t n = execute.ReadOutput(buffer, 1024)) text.append(buffer, n);
        if (ended) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(execute.exitCode, 0u) << text;
    EXPECT_NE(text.find(kBannerEndText), std::string::npos) << text;
    EXPECT_NE(text.find(kClosingStatisticsText), std::string::npos) << text;

    // Progress lines end with a carriage return; each one is looked at alone.
    std::vector<std::int64_t> times;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find_first_of("\r\n", start)) != std::string::npos;
         start = end + 1) {
        const std::string_view line(text.data() + start, end - start);
        if (std::optional<std::int64_t> seconds = FindProgressTime(line)) times.push_back(*seconds);
    }
    ASSERT_GE(times.size(), 3u) << text;
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end())) << text;
    EXPECT_LT(times.front(), times.back());
    EXPECT_EQ(times.back(), 3);
}

}  // namespace
