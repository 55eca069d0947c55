// The frame capture's section: both seeks at a table of times, for two input names; the slow seek
// goes no further than CaptureFrame lets it.
#include <algorithm>
#include <cmath>
#include <limits>

#include "conversion/frame_capture_command.h"
#include "road_dump/facts_text.h"
#include "road_dump/sections.h"

namespace road_dump {

namespace {

// CaptureFrame's limit on the slow seek.
constexpr double kSlowSeekLimit = 5.0;

}  // namespace

// Two names and twelve times give 24 contexts. Each has one line for the formatted time and six
// for the commands: two seeks, each with two classic lines and one current line.
void DumpFrameCapture() {
    // The table holds values near rounding and unit limits, such as 59.999, and 3725.678, which is
    // 1 hour, 2 minutes and 5.678 seconds. Negative, huge, NaN and infinite times record how the
    // formatting treats them.
    const double times[] = {0.0,
                            0.004,
                            1.5,
                            4.999,
                            5.0,
                            7.25,
                            59.999,
                            3725.678,
                            -3.0,
                            1e12,
                            std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity()};
    // The second name has a blank, an apostrophe and letters outside ASCII, so its arguments need
    // the quoting of ShellWord.
    const char* const inputs[] = {"in.mkv", "/media/Ünïcødé clip's.mkv"};
    for (const char* input : inputs)
        for (const double time : times) {
            const std::string context =
                CLine("frame").Word("in", std::string_view(input)).Add("time", time).TextOf();
            CLine(context).Text("time-text").Text(Utf8(conversion::FormatTime(time))).Print();
            // The limit cuts 7.25 and infinity to 5 for the slow seek and leaves -3 alone. With
            // time as its first argument std::min returns NaN unchanged, because the comparison is
            // false; swapped arguments would give 5.
            const std::pair<const char*, conversion::TFrameCaptureCommand> seeks[] = {
                {"fast", conversion::BuildFrameCaptureCommand(conversion::EFrameSeek::kFast, time,
                                                              input, "/out/frame.jpg")},
                {"slow", conversion::BuildFrameCaptureCommand(conversion::EFrameSeek::kSlow,
                                                              std::min(time, kSlowSeekLimit), input,
                                                              "/out/frame.jpg")},
            };
            for (const auto& [seek, command] : seeks)
                for (const conversion::ToolDialect dialect : kDialects)
                    PrintCommand(context + " seek=" + seek + " dialect=" + DialectName(dialect),
                                 "capture", dialect, command);
        }
}

}  // namespace road_dump
