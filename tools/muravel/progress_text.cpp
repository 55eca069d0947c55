/*
 * Works out progress figures from media time, duration and elapsed time, and lays them out as a
 * bar, a plain line or a JSON object. ProgressFigures does the arithmetic and leaves out what
 * cannot be known yet; the line functions only format its result. The bar and the plain line share
 * the same text pieces, and the bar drops pieces until it fits the terminal. No state is kept
 * between calls.
 */
#include "progress_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <vector>

namespace muravel_cli {

namespace {

// Below this width a bar tells too little, so ProgressBarLine gives up a text piece, or the label,
// before it draws a shorter one.
constexpr int kMinimumBarWidth = 10;

std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The pieces after the bar, the most wanted first; each may be left out for want of room.
struct TBarPieces {
    // Each piece but the percentage and the time carries its own leading separator, so a piece can
    // be left out without a stray gap.
    std::string percent, time, total, speed, left, elapsed;
};

TBarPieces BarPieces(const TProgressFigures& f) {
    TBarPieces p;
    // Padded to three digits, so the text keeps its width from 0 to 100 % and the bar does not
    // jump.
    p.percent = Format("%3.0f%%", f.percent);
    p.time = ClockText(f.time);
    p.total = f.duration > 0 ? " / " + ClockText(f.duration) : std::string();
    p.speed = f.speed ? "  " + Format(*f.speed >= 10 ? "%.0fx" : "%.1fx", *f.speed) : "";
    p.left = "  left " + (f.eta ? ClockText(*f.eta) : std::string("--:--"));
    p.elapsed = "  elapsed " + ClockText(f.elapsed);
    return p;
}

}  // namespace

// Negative input counts as 0, so the figures are never below zero, whatever the clock or the
// component reports.
TProgressFigures ProgressFigures(double time, double duration, double elapsed) {
    TProgressFigures f;
    f.time = std::max(0.0, time);
    f.duration = std::max(0.0, duration);
    f.elapsed = std::max(0.0, elapsed);
    // An unknown duration gives 0 instead of a division by zero, and a time past the end is held
    // at 1.
    const double fraction = f.duration > 0 ? std::clamp(f.time / f.duration, 0.0, 1.0) : 0.0;
    f.percent = fraction * 100.0;
    if (f.time > 0 && f.elapsed > 0) f.speed = f.time / f.elapsed;
    // Assumes the rest runs at the average speed so far: 4 seconds spent on a quarter of the media
    // give 4 / 0.25 - 4 = 12 seconds left.
    if (fraction > 0) f.eta = f.elapsed / fraction - f.elapsed;
    return f;
}

std::string ClockText(double seconds) {
    // Rounded before it is split into fields, so 59.6 seconds show as 1:00 and not as 0:60.
    const long total = std::lround(std::max(0.0, seconds));
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60,
                      total % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}

std::string ProgressBarLine(const TProgressFigures& figures, const std::string& label,
                            int columns) {
    // At least 1, so that a terminal reported with 0 or 1 columns still gives a usable length for
    // the cut at the end.
    const int width = std::max(1, columns - 1);
    const TBarPieces p = BarPieces(figures);
    // From the fullest text to the barest; the first that fits with a bar of at least the
    // minimum width wins.
    const std::vector<std::string> texts = {
        p.percent + "  " + p.time + p.total + p.speed + p.left + p.elapsed,
        p.percent + "  " + p.time + p.total + p.speed + p.left,
        p.percent + "  " + p.time + p.total + p.left,
        p.percent + "  " + p.time + p.left,
        p.percent + p.left,
        p.percent,
    };
    const std::string prefix = label.empty() ? std::string() : label + " ";
    // All texts are tried with the label first, so the label outlives every figure but the
    // percentage.
    for (const bool withLabel : {true, false}) {
        for (const std::string& text : texts) {
            const std::string head = withLabel ? prefix : std::string();
            const int barWidth =
                width - static_cast<int>(head.size() + text.size()) - 3;  // "[", "] "
            if (barWidth < kMinimumBarWidth) continue;
            // With 80 columns, no label and a text of 20 characters the bar is 79 - 20 - 3 = 56
            // wide, and 50 % fills 28. The percentage has to stay within 0 to 100, or the count of
            // blanks would go negative.
            const int filled = static_cast<int>(std::lround(figures.percent / 100.0 * barWidth));
            return head + "[" + std::string(filled, '#') + std::string(barWidth - filled, ' ') +
                   "] " + text;
        }
    }
    // No room for a bar: the figures alone, cut to the line.
    for (const std::string& text : texts)
        if (static_cast<int>(text.size()) <= width) return text;
    // Reached only when even the percentage is wider than the line.
    return texts.back().substr(0, static_cast<std::size_t>(width));
}

std::string ProgressPlainLine(const TProgressFigures& figures, const std::string& label) {
    const TBarPieces p = BarPieces(figures);
    return label + ": " + p.percent + "  " + p.time + p.total + p.speed + p.left + p.elapsed;
}

std::string ProgressJsonLine(const TProgressFigures& figures, const TProgressState& state,
                             const std::string& file) {
    // Three decimals: a script compares times, it does not need the floating point's noise.
    auto rounded = [](double value) { return std::round(value * 1000.0) / 1000.0; };
    auto optional = [&](const std::optional<double>& value) {
        return value ? nlohmann::ordered_json(rounded(*value)) : nlohmann::ordered_json(nullptr);
    };
    // ordered_json keeps the keys in the order written here; the plain json type would sort them
    // by name.
    const nlohmann::ordered_json line = {
        {"file", file},
        {"state", state.state},
        {"stage", state.stage},
        {"time", rounded(figures.time)},
        {"duration", figures.duration > 0 ? nlohmann::ordered_json(rounded(figures.duration))
                                          : nlohmann::ordered_json(nullptr)},
        {"percent", rounded(figures.percent)},
        {"speed", optional(figures.speed)},
        {"elapsed", rounded(figures.elapsed)},
        {"eta", optional(figures.eta)},
        {"code", state.code},
    };
    return line.dump();
}

}  // namespace muravel_cli
