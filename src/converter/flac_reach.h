// A cut FLAC file: STREAMINFO at its head counts the samples of the whole stream, and the last
// frame header near the end numbers its frame (or its first sample): the data reaches that frame.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "converter/cut_reach.h"
#include "converter/media_input_file.h"
#include "road_seam/input_properties.h"

struct TFlacStreamInfo {
    std::uint32_t blockSize = 0;  // every frame's but the last when the stream's is fixed
    std::uint32_t sampleRate = 0;
    std::uint64_t totalSamples = 0;  // 0: unknown
};

// The STREAMINFO that `head`, the first bytes of the file, begins with (after an ID3v2 tag);
// nullopt when the head holds none.
std::optional<TFlacStreamInfo> ReadFlacStreamInfo(std::span<const std::uint8_t> head);

// The last frame whose header `tail` holds, checked by the header's CRC-8 so that audio bytes
// that look like a frame's start are not taken.
struct TFlacFrame {
    std::uint64_t firstSample = 0;
    std::uint32_t samples = 0;
    bool whole = false;  // its bytes run to the tail's end and their CRC-16 holds
};
// Nullopt when the tail holds no frame header.
std::optional<TFlacFrame> LastFlacFrame(std::span<const std::uint8_t> tail,
                                        const TFlacStreamInfo& info);

// For the opened FLAC `input` of `fileSize` bytes: a cut file gets the time its data reaches as
// m_dDuration and keeps the container's claims. Nullopt for a whole file, and when the file's
// ends tell nothing.
std::optional<TCutInput> CheckFlacFrames(const CMediaInputFile& input, std::int64_t fileSize,
                                         TInputProperties& properties);
