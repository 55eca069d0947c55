// The figures a conversion's progress is shown with, and the texts they are shown in: a bar that
// fits a terminal line, a plain line, a JSON object. Plain functions of values, so that tests
// need no conversion.
#pragma once

#include <optional>
#include <string>

namespace muravel_cli {

struct TProgressFigures {
    double time = 0;      // media seconds converted
    double duration = 0;  // media seconds to convert; 0: unknown
    double percent = 0;   // 0 to 100; 0 while the duration is unknown
    double elapsed = 0;   // wall-clock seconds since the conversion started
    // Media seconds per wall-clock second; none before any media time was converted.
    std::optional<double> speed;
    // Wall-clock seconds left, at the speed so far over the whole time line (every stage of a
    // road reports on the one line); none while nothing tells it.
    std::optional<double> eta;
};

TProgressFigures ProgressFigures(double time, double duration, double elapsed);

// "1:02:05" or "2:05".
std::string ClockText(double seconds);

// "[#####     ]  50%  0:02 / 0:04  2.5x  left 0:01", at most `columns` - 1 characters (a
// terminal wraps a line that fills its last column) and exactly that many while the bar fits,
// so that each redraw covers the one before. Narrower terminals lose the elapsed time, the
// speed, the total and the bar, in that order.
std::string ProgressBarLine(const TProgressFigures& figures, const std::string& label, int columns);

// "out.mp4:  50%  0:02 / 0:04  2.5x  left 0:01" for logs and pipes.
std::string ProgressPlainLine(const TProgressFigures& figures, const std::string& label);

// What a JSON progress object tells of the conversion besides the figures.
struct TProgressState {
    std::string state;  // "running", "done", "failed" or "cancelled"
    std::string stage;  // "starting", "converting", "finishing" (the tool closes the file), "end"
    int code = 0;       // the component's error code, 0 while all is well
};

// One line of JSON (no line end): {"file", "state", "stage", "time", "duration", "percent",
// "speed", "elapsed", "eta", "code"}; unknown figures are null.
std::string ProgressJsonLine(const TProgressFigures& figures, const TProgressState& state,
                             const std::string& file);

}  // namespace muravel_cli
