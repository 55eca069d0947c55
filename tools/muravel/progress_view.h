// How a conversion's progress is shown, on standard error unless JSON is asked for: a bar redrawn
// in place on a terminal, a plain line every few seconds otherwise, or one JSON object per line
// on standard output for programs that follow the conversion.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "progress_text.h"

namespace muravel_cli {

enum class EProgressMode {
    kAuto,   // a bar on a terminal, plain lines elsewhere
    kBar,    // the bar even off a terminal
    kLines,  // plain lines even on a terminal
    kJson,   // JSON objects on standard output
    kNone,   // nothing
};

// "auto", "bar", "lines", "json", "none".
std::optional<EProgressMode> ProgressModeFromText(const std::string& text);

enum class EProgressEnd { kDone, kFailed, kCancelled };

class CProgressView {
  public:
    // `label` names the conversion (the output's file name); `duration` is the media time it
    // converts, 0 when unknown.
    CProgressView(std::string label, double duration, EProgressMode mode = EProgressMode::kAuto);
    // `seconds` of media converted so far. Shown when the mode's interval has passed.
    void Show(double seconds);
    // The last word: a finished conversion shows its whole duration (100 %), a failure its code.
    void Finish(EProgressEnd end, int code = 0);

  private:
    void Write(const TProgressFigures& figures, const TProgressState& state);
    double Elapsed() const;

    std::string m_label;
    double m_duration;
    EProgressMode m_mode;
    double m_lastTime = 0;
    bool m_shown = false;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_nextWrite;
};

}  // namespace muravel_cli
