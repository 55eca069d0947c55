#include "progress_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "platform/console.h"

namespace muravel_cli {

std::string ClockText(double seconds) {
    const long total = std::lround(std::max(0.0, seconds));
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60,
                      total % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}

CProgressView::CProgressView(std::string label, double duration)
    : m_label(std::move(label)),
      m_duration(duration),
      m_terminal(platform::StandardOutputIsTerminal()),
      m_start(std::chrono::steady_clock::now()) {}

void CProgressView::Show(double seconds) {
    if (seconds == m_lastShown) return;
    m_lastShown = seconds;
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    const double fraction = m_duration > 0 ? std::clamp(seconds / m_duration, 0.0, 1.0) : 0.0;
    std::string left = "--:--";
    if (fraction > 0.0) left = ClockText(elapsed / fraction - elapsed);
    char numbers[128];
    std::snprintf(numbers, sizeof numbers, "%3.0f%%  %s / %s  elapsed %s  left %s",
                  fraction * 100.0, ClockText(seconds).c_str(), ClockText(m_duration).c_str(),
                  ClockText(elapsed).c_str(), left.c_str());
    if (!m_terminal) {
        std::cout << m_label << ": " << numbers << "\n" << std::flush;
        return;
    }
    const int columns = platform::TerminalColumns(80);
    const int barWidth = std::max(10, columns - static_cast<int>(std::string(numbers).size()) - 4);
    const int filled = static_cast<int>(std::lround(fraction * barWidth));
    std::cout << "\r[" << std::string(filled, '#') << std::string(barWidth - filled, ' ') << "] "
              << numbers << std::flush;
}

void CProgressView::Finish() {
    if (m_terminal && m_lastShown >= 0) std::cout << "\n";
}

}  // namespace muravel_cli
