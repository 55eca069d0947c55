// The longest tag values each muxer of the converter tool writes whole. A muxer stores a tag's
// length in a field of its own size; a longer value makes it fail (MPEG-TS service names) or
// write a length that wraps, which readers take for a different, garbled tag.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/tool_metadata.h"

namespace conversion {

struct TClippedTag {
    std::string key;
    std::size_t limit;  // in `unit`s
    const char* unit;   // "bytes" (UTF-8) or "UTF-16 units"
};

// Clips each entry to what `muxer` (the tool's muxer name) can hold, on a character boundary;
// returns the entries it clipped.
std::vector<TClippedTag> ClipToMuxerLimits(std::vector<TMetadataEntry>& entries,
                                           std::wstring_view muxer);

// The muxer the tool writes with: `format`'s first name, or for an empty one the muxer the
// output name's extension chooses (only those with a limit are told apart; others: empty).
std::wstring ToolMuxer(std::wstring_view format, std::wstring_view outputFileName);

}  // namespace conversion
