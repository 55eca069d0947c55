// The ends of an FLV file's audio and video, read from its last tags. The container tells one
// length for both kinds; the tags tell each kind's, and where a cut file's data ends.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "converter/cut_reach.h"
#include "converter/media_input_file.h"
#include "road_seam/input_properties.h"

struct TFlvTagEnds {
    // The bytes of the tail up to the end of its last whole tag (with the size field after it):
    // the tail's size when the file ends with a whole tag.
    std::uint64_t wholeEnd = 0;
    // The timestamps of the last video and audio tags before that end, in milliseconds; nullopt
    // for a kind with no tag in the tail.
    std::optional<std::int64_t> videoTime;
    std::optional<std::int64_t> audioTime;
};

// The last whole tag in `tail`, the last bytes of an FLV file, and from it backward through the
// PreviousTagSize fields the last audio and video tags. Nullopt when the tail holds no whole tag.
std::optional<TFlvTagEnds> FindFlvTagEnds(std::span<const std::uint8_t> tail);

// For the opened FLV `input` of `fileSize` bytes: the claims of each kind in `properties` become
// the ends of an honest file's last tags of that kind; a cut file (its last tag incomplete, or its
// tags ending before the container's length) gets the end of its last whole tag as m_dDuration
// and keeps the container's claims. Nullopt for an honest file and when the tail tells nothing.
std::optional<TCutInput> CheckFlvTagEnds(const CMediaInputFile& input, std::int64_t fileSize,
                                         TInputProperties& properties);
