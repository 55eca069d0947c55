// The output's tags as the converter tool's metadata keys and values (current dialect).
#pragma once

#include <string>
#include <vector>

#include "road_seam/input_tags.h"

namespace conversion {

// UTF-8, as the job's tags hold it; MetadataArguments widens it.
struct TMetadataEntry {
    std::string key;
    std::string value;
};

// title, artist, album, date, comment, track, for the tags that carry a value. The muxers map
// these generic keys onto their own tag names (MP4 atoms, Matroska tags, ...).
std::vector<TMetadataEntry> ToolMetadata(const TInputTags& tags);

// "-metadata key=value" for each entry, one argument each; the tool splits at the first '='.
std::vector<std::wstring> MetadataArguments(const std::vector<TMetadataEntry>& entries);

}  // namespace conversion
