// A cut Matroska or WebM file: its Segment element declares its size right after the EBML
// header, and a file shorter than that end is cut. Its data reaches the time of the last whole
// block of the last cluster the tail of the file holds.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "converter/cut_reach.h"
#include "converter/media_input_file.h"
#include "road_seam/input_properties.h"

// The byte where the Segment that `head` (the first bytes of the file) declares ends; nullopt
// when the head is no EBML file, ends before the Segment's size, or the size is unknown (a live
// recording).
std::optional<std::uint64_t> MatroskaSegmentEnd(std::span<const std::uint8_t> head);

// The time of the last whole block of the last cluster in `tail`, the last bytes of the file, in
// the Segment's timecode units; nullopt when the tail holds no cluster that can be read.
std::optional<std::int64_t> LastMatroskaBlockTime(std::span<const std::uint8_t> tail);

// For the opened Matroska or WebM `input` of `fileSize` bytes: a cut file gets the time its data
// reaches as m_dDuration and keeps the container's claims. Nullopt for a whole file, and when
// the tail tells no time.
std::optional<TCutInput> CheckMatroskaSegment(const CMediaInputFile& input, std::int64_t fileSize,
                                              TInputProperties& properties);
