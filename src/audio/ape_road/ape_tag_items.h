// The output's tags as the items of the APE tag the road appends to the compressed file.
#pragma once

#include <vector>

#include "audio/ape/ape_tag.h"
#include "road_seam/input_tags.h"

namespace audio {

// "Title", "Artist", "Album", "Year", "Comment", "Track", for the tags that carry a value.
std::vector<ape::TagItem> ApeTagItems(const TInputTags& tags);

}  // namespace audio
