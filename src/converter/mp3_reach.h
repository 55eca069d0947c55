// A cut MP3 file: the Xing (or Info) or VBRI header in its first frame counts the bytes of the
// whole stream, and a file that holds fewer is cut. Its data reaches the share of the frames
// those bytes hold: by the header's table of contents where it has one, else by the average.
// Without such a header the file cannot tell its own length.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "converter/cut_reach.h"
#include "converter/media_input_file.h"
#include "road_seam/input_properties.h"

struct TMp3StreamHeader {
    std::uint64_t dataAt = 0;  // the first frame's first byte: after an ID3v2 tag
    std::uint32_t bytes = 0;   // of the stream, from its first frame on
    std::optional<std::array<std::uint8_t, 100>> toc;  // Xing's byte shares at each percent
};

// The stream header that `head`, the first bytes of the file, holds in its first frame; nullopt
// when it holds none, or one that tells no byte count.
std::optional<TMp3StreamHeader> ReadMp3StreamHeader(std::span<const std::uint8_t> head);

// The bytes of tags at the end of a file whose last bytes are `tail`: ID3v1 and APEv2.
std::uint64_t Mp3TrailingTagBytes(std::span<const std::uint8_t> tail);

// The share of the stream's time that its first `held` bytes reach.
double Mp3ReachedShare(const TMp3StreamHeader& header, std::uint64_t held);

// For the opened MP3 `input` of `fileSize` bytes: a cut file gets the time its data reaches as
// m_dDuration and keeps the container's claims. Nullopt for a whole file, and one with no
// header that counts its bytes.
std::optional<TCutInput> CheckMp3StreamBytes(const CMediaInputFile& input, std::int64_t fileSize,
                                             TInputProperties& properties);
