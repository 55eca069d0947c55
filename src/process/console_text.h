// Recognisers for the console text of the converter tool, applied to the chunks that
// CExecute::ReadOutput returns. The text is single-byte console output; every search is a plain,
// case-sensitive substring search.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The tool ends its banner and stream list with this line before it starts converting.
inline constexpr std::string_view kBannerEndText = "Press [q] to stop, [?] for help";
// Either half of it, for readers that must not miss a line split across two chunks.
inline constexpr std::string_view kBannerEndHead = "Press [q]";
inline constexpr std::string_view kBannerEndTail = "[?] for help";
// Part of the statistics line that closes a successful run.
inline constexpr std::string_view kClosingStatisticsText = "muxing overhead";

// The progress time of a chunk in whole seconds: the last "time=" that starts at least 10 bytes
// before the chunk's end, read as "%d:%d:%f" (hours, minutes, seconds; fields that do not parse
// count 0), the seconds truncated towards zero. Nothing when there is no such "time=".
std::optional<std::int64_t> FindProgressTime(std::string_view chunk);

// True when every byte is a space or a control byte 7 to 13 (bell to carriage return); an empty
// chunk is blank. Blank chunks are never examined for error texts.
bool IsBlankText(std::string_view chunk);
