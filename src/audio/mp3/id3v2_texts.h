// The MP3 encoder's command line cannot carry a tag of any length: the road gives it each text
// clipped (ClipLameTags) and appends what was clipped off to the frames of the ID3v2 tag the
// encoder wrote, so that the file holds the whole text in the encoder's own frames.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "road_seam/input_tags.h"

namespace audio {

// The longest text, in characters, that the encoder gets for a tag: its 4 text tags stay far
// below the command line's limits (32,767 UTF-16 units on Windows, 128 KiB an argument on
// Linux), and its version 1 tag (30 characters) is the same as from the whole text.
inline constexpr std::size_t kLongestLameTag = 1024;

struct TClippedRest {
    TTagKind kind;
    std::string rest;  // UTF-8: the part of the text the encoder did not get
};

struct TLameTags {
    TInputTags tags;  // as the encoder gets them
    std::vector<TClippedRest> rests;
};

TLameTags ClipLameTags(const TInputTags& tags);

// The frame that holds a tag in the encoder's ID3v2 tag ("TIT2", "TPE1", "TALB", "COMM").
std::string_view Id3v2FrameOf(TTagKind kind);

// The size of the whole ID3v2 tag (header included) that `header` (its first 10 bytes) starts;
// nullopt when it is none of the form the encoder writes (version 2.3, no unsynchronisation, no
// extended header).
std::optional<std::size_t> Id3v2TagSize(std::string_view header);

// `tag` (the whole ID3v2 tag) with each rest appended to its frame in the frame's encoding (the
// encoder's UTF-16 with a byte-order mark, or Latin-1 for the comment with '?' for what Latin-1
// lacks), the sizes rewritten; nullopt when the tag is none of the encoder's form or lacks a
// frame.
std::optional<std::string> AppendToId3v2Frames(std::string_view tag,
                                               const std::vector<TClippedRest>& rests);

}  // namespace audio
