#include "progress_view.h"

#include <algorithm>
#include <iostream>
#include <mutex>

#include "host/program_support.h"

namespace muravel_cli {

namespace {

// A terminal redraws often; a log file gets a line every few seconds; a program reading JSON
// gets a line often enough for a smooth bar of its own.
constexpr auto kBarInterval = std::chrono::milliseconds(100);
constexpr auto kLineInterval = std::chrono::seconds(5);
constexpr auto kJsonInterval = std::chrono::milliseconds(250);
constexpr int kFallbackColumns = 80;

// Conversions of a batch run side by side: their lines go out whole.
std::mutex g_writeLock;

std::chrono::steady_clock::duration Interval(EProgressMode mode) {
    switch (mode) {
        case EProgressMode::kBar:
            return kBarInterval;
        case EProgressMode::kJson:
            return kJsonInterval;
        default:
            return kLineInterval;
    }
}

}  // namespace

std::optional<EProgressMode> ProgressModeFromText(const std::string& text) {
    if (text == "auto") return EProgressMode::kAuto;
    if (text == "bar") return EProgressMode::kBar;
    if (text == "lines") return EProgressMode::kLines;
    if (text == "json") return EProgressMode::kJson;
    if (text == "none") return EProgressMode::kNone;
    return std::nullopt;
}

CProgressView::CProgressView(std::string label, double duration, EProgressMode mode)
    : m_label(std::move(label)),
      m_duration(duration),
      m_mode(mode),
      m_start(std::chrono::steady_clock::now()),
      m_nextWrite(m_start) {
    if (m_mode == EProgressMode::kAuto)
        m_mode = host::StandardErrorIsTerminal() ? EProgressMode::kBar : EProgressMode::kLines;
}

double CProgressView::Elapsed() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
}

void CProgressView::Show(double seconds) {
    if (m_mode == EProgressMode::kNone) return;
    // A time line goes forward; a stage that starts over on it does not take the bar back.
    seconds = std::max(seconds, m_lastTime);
    m_lastTime = seconds;
    const auto now = std::chrono::steady_clock::now();
    if (now < m_nextWrite) return;
    m_nextWrite = now + Interval(m_mode);
    const bool atEnd = m_duration > 0 && seconds >= m_duration;
    Write(ProgressFigures(seconds, m_duration, Elapsed()), {"running",
                                                            seconds <= 0 ? "starting"
                                                            : atEnd      ? "finishing"
                                                                         : "converting",
                                                            0});
}

void CProgressView::Finish(EProgressEnd end, int code) {
    if (m_mode == EProgressMode::kNone) return;
    const double time = end == EProgressEnd::kDone ? std::max(m_duration, m_lastTime) : m_lastTime;
    TProgressFigures figures = ProgressFigures(time, m_duration, Elapsed());
    const char* state = "done";
    if (end == EProgressEnd::kFailed) state = "failed";
    if (end == EProgressEnd::kCancelled) state = "cancelled";
    if (end == EProgressEnd::kDone) {
        figures.percent = 100.0;
        figures.eta = 0.0;
    } else {
        figures.eta.reset();
    }
    // A failed or cancelled bar stays where it stopped; the message that follows says why.
    if (end != EProgressEnd::kDone && m_mode == EProgressMode::kBar && !m_shown) return;
    Write(figures, {state, "end", code});
    if (m_mode == EProgressMode::kBar) std::cerr << "\n" << std::flush;
}

void CProgressView::Write(const TProgressFigures& figures, const TProgressState& state) {
    const std::lock_guard lock(g_writeLock);
    m_shown = true;
    switch (m_mode) {
        case EProgressMode::kJson:
            std::cout << ProgressJsonLine(figures, state, m_label) + "\n" << std::flush;
            break;
        case EProgressMode::kBar:
            std::cerr << "\r" + ProgressBarLine(figures, m_label,
                                                host::TerminalColumns(kFallbackColumns))
                      << std::flush;
            break;
        case EProgressMode::kLines:
            std::cerr << ProgressPlainLine(figures, m_label) + "\n" << std::flush;
            break;
        case EProgressMode::kAuto:
        case EProgressMode::kNone:
            break;
    }
}

}  // namespace muravel_cli
