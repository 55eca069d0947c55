// The APE tag (version 2.000) that follows the Monkey's Audio data: a 32-byte header, the items
// (UTF-8 text values) and a 32-byte footer. Readers find it from the file's last 32 bytes (or
// the 32 before an ID3v1 tag); the decoder reads the frames and their terminating data, which
// end where the tags begin (ParseFileInfo), whatever the descriptor counts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/ape/error.h"

namespace ape {

struct TagItem {
    std::string key;    // printable ASCII, 2 to 255 characters ("Title", "Artist", ...)
    std::string value;  // UTF-8
};

// The whole tag for `items`; empty when there is no item. Items whose key is not 2-255
// printable ASCII characters, is one the format reserves ("ID3", "TAG", "OggS", "MP+") or whose
// value is empty are left out.
std::vector<std::uint8_t> BuildApeTag(const std::vector<TagItem>& items);

// Appends the tag of `items` to the file at `path` (UTF-8); nothing is written when there is no
// item.
Error AppendApeTag(const char* path, const std::vector<TagItem>& items);

}  // namespace ape
