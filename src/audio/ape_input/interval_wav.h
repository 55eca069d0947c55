// The samples of an interval of an APE file, decoded by our own decoder into a plain PCM WAV
// file. The media library's decoder of this format gets some files wrong (24-bit ones at the
// highest level), so whatever needs an APE input's PCM takes it from here.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "audio/ape/error.h"

namespace audio {

// Sample frames (blocks) from `first`, `count` of them.
struct TBlockRange {
    std::uint64_t first = 0;
    std::uint64_t count = 0;
};

// The blocks of the interval from `start` seconds on, `duration` seconds long (0 or less: to the
// end), within the `totalBlocks` of a file at `sampleRate`.
TBlockRange IntervalBlocks(std::uint64_t totalBlocks, std::uint32_t sampleRate, double start,
                           double duration);

// The 44-byte header of a PCM WAV file holding `dataBytes` bytes of samples (sizes that do not fit
// are written as the largest there is, which readers take as "to the end").
std::array<std::uint8_t, 44> PlainWavHeader(std::uint16_t channels, std::uint32_t sampleRate,
                                            std::uint16_t bitsPerSample, std::uint64_t dataBytes);

// What the decoded WAV file holds.
struct TIntervalWav {
    std::uint16_t bitsPerSample = 0;
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint64_t blocks = 0;
};

// Writes the interval's samples of the APE file at `apePath` into a WAV file at `wavPath`, a frame
// at a time. `stopping` is asked after each frame; true ends the work with Error::kCancelled.
// `wavPath` is a file the caller made (a temporary file of its own, which names its owner): it is
// written in place, and on failure holds what was written, for the caller to remove.
ape::Error WriteIntervalWav(const char* apePath, const char* wavPath, double start, double duration,
                            const std::function<bool()>& stopping, TIntervalWav* written);

}  // namespace audio
