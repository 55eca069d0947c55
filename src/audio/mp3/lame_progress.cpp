/*
 * Turns a piece of the encoder's console text into a count of frames, and that count into media
 * time. FindEncodedFrames picks one of two text forms, and both end in ReadDoneAndTotal, which
 * consumes its view number by number through ReadInteger. Nothing is kept between calls, so each
 * chunk is judged on its own text.
 */
#include "audio/mp3/lame_progress.h"

#include <charconv>

namespace audio {

namespace {

constexpr std::string_view kFramesMarker = "frames=";
constexpr std::string_view kRowEnd = "%)|";

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// An integer as "%d" reads one: leading white space skipped, an optional sign, digits.
std::optional<long long> ReadInteger(std::string_view& text) {
    std::size_t at = 0;
    while (at < text.size() && IsSpace(text[at])) ++at;
    const char* first = text.data() + at;
    const char* last = text.data() + text.size();
    // std::from_chars accepts a minus sign but no plus, so a plus is stepped over first.
    if (first != last && *first == '+') ++first;
    long long value = 0;
    const auto result = std::from_chars(first, last, value);
    // Missing digits or a value too large for long long give nothing and leave the caller's view
    // unmoved.
    if (result.ec != std::errc()) return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(result.ptr - text.data()));
    return value;
}

std::optional<TEncodedFrames> ReadDoneAndTotal(std::string_view text, bool needBoth) {
    TEncodedFrames frames;
    const std::optional<long long> done = ReadInteger(text);
    if (!done) return std::nullopt;
    frames.done = *done;
    if (!text.empty() && text.front() == '/') {
        text.remove_prefix(1);
        if (const std::optional<long long> total = ReadInteger(text))
            frames.total = *total;
        else if (needBoth)
            return std::nullopt;
    } else if (needBoth) {
        return std::nullopt;
    }
    // EncodedTime divides by the total, so zero is refused here. A lone "100" passes when needBoth
    // is false, as 100 of the default 1.
    if (frames.total == 0) return std::nullopt;
    return frames;
}

std::optional<TEncodedFrames> LastTableRow(std::string_view chunk) {
    std::optional<TEncodedFrames> found;
    std::size_t start = 0;
    while (start < chunk.size()) {
        std::size_t end = chunk.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = chunk.size();
        const std::string_view row = chunk.substr(start, end - start);
        // A row without its closing marker is passed over, and a later good row replaces an
        // earlier one, so the newest count wins.
        if (row.find(kRowEnd) != std::string_view::npos)
            if (const std::optional<TEncodedFrames> frames = ReadDoneAndTotal(row, true))
                found = frames;
        start = end + 1;
    }
    return found;
}

}  // namespace

std::optional<TEncodedFrames> FindEncodedFrames(std::string_view chunk) {
    const std::size_t marker = chunk.find(kFramesMarker);
    if (marker != std::string_view::npos)
        return ReadDoneAndTotal(chunk.substr(marker + kFramesMarker.size()), false);
    return LastTableRow(chunk);
}

double EncodedTime(const TEncodedFrames& frames, double duration, bool afterWavStage) {
    const auto done = static_cast<double>(frames.done);
    const auto total = static_cast<double>(frames.total);
    // With a duration of 200, frame 50 of 100 gives 50 + 100 = 150 here and 100 below.
    if (afterWavStage) return done * duration / (2 * total) + duration * 0.5;
    return done * duration / total;
}

bool IsLameOutputFailure(std::string_view chunk) {
    for (const std::string_view text : kLameOutputFailures)
        if (chunk.find(text) != std::string_view::npos) return true;
    return false;
}

}  // namespace audio
