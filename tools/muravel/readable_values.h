// Numbers as muravel shows them to people: media times, file sizes, rates.
#pragma once

#include <cstdint>
#include <string>

namespace muravel_cli {

// "0:04.45", "12:03.00", "1:02:03.25": minutes and seconds to the hundredth.
std::string MediaTimeText(double seconds);
// "812 bytes", "138 KB", "4.2 MB", "1.30 GB" (powers of 1000, as file managers show them).
std::string FileSizeText(std::uint64_t bytes);
// "29.97", "25", "23.976": a frame rate with at most three decimals, trailing zeros dropped.
std::string FrameRateText(double framesPerSecond);
// "145 kbit/s", "1.2 Mbit/s"; "unknown" for 0.
std::string BitRateText(long bitsPerSecond);

}  // namespace muravel_cli
