// How a conversion's progress is shown: a bar redrawn in place on a terminal, a plain line per
// whole second otherwise.
#pragma once

#include <chrono>
#include <string>

namespace muravel_cli {

class CProgressView {
  public:
    CProgressView(std::string label, double duration);
    // `seconds` of media converted so far.
    void Show(double seconds);
    // Ends the bar's line.
    void Finish();

  private:
    std::string m_label;
    double m_duration;
    bool m_terminal;
    double m_lastShown = -1;
    std::chrono::steady_clock::time_point m_start;
};

// "1:02:05" or "2:05".
std::string ClockText(double seconds);

}  // namespace muravel_cli
