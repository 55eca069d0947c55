// The values muravel's options take, read as a user writes them: times as seconds or
// [HH:]MM:SS[.mmm], bit rates with k or M, sizes as WIDTHxHEIGHT. Each reader gives nullopt and
// a reason for nonsense, so that the program can refuse it with the usage status.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace muravel_cli {

// A reading: the value, or why there is none.
template <typename Value>
struct TReading {
    std::optional<Value> value;
    std::string problem;  // set when value is empty
};

// "90", "1.5", "1:30", "0:01:30.250": seconds, never negative.
TReading<double> ReadClockTime(std::string_view text);
// "800000", "800k", "2M", "1.5M": bits per second, never negative.
TReading<long> ReadBitRate(std::string_view text);
// "44100", "44.1k": hertz, positive.
TReading<long> ReadSampleRate(std::string_view text);
// A decimal number within [least, most].
TReading<double> ReadNumber(std::string_view text, double least, double most);

struct TPictureSize {
    long width = 0;
    long height = 0;
};
// "640x360": both sides at least 2 and at most 16384.
TReading<TPictureSize> ReadPictureSize(std::string_view text);
// The size the encoders take: each side made even (down by one).
TPictureSize EvenPictureSize(TPictureSize size);

}  // namespace muravel_cli
