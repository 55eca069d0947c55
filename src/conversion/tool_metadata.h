// The output's tags as the converter tool's metadata keys and values (current dialect).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "road_seam/input_tags.h"

namespace conversion {

// UTF-8, as the job's tags hold it; MetadataArguments widens it.
struct TMetadataEntry {
    std::string key;
    std::string value;
};

// A value longer than this (in UTF-8 bytes) goes to the tool in a metadata file, so that no tag
// makes the command line longer than the system passes on (128 KiB for one argument on Linux,
// 32,767 characters for the whole line on Windows); shorter ones stay on the command line.
inline constexpr std::size_t kLongestTagOnCommandLine = 1024;

// title, artist, album, date, comment, track, for the tags that carry a value. The muxers map
// these generic keys onto their own tag names (MP4 atoms, Matroska tags, ...).
std::vector<TMetadataEntry> ToolMetadata(const TInputTags& tags);

bool GoesByMetadataFile(const TMetadataEntry& entry);
bool NeedsMetadataFile(const std::vector<TMetadataEntry>& entries);

// "-metadata key=value" for each entry that stays on the command line, one argument each; the
// tool splits at the first '='.
std::vector<std::wstring> MetadataArguments(const std::vector<TMetadataEntry>& entries);

// The tool's metadata file (";FFMETADATA1") with the entries that go by it: '=', ';', '#', '\\',
// and line ends escaped with a '\\', as the tool's reader takes them back.
std::string MetadataFileText(const std::vector<TMetadataEntry>& entries);

}  // namespace conversion
