// Encoding PCM WAV data into a Monkey's Audio file of format version 3990.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/ape/error.h"
#include "audio/ape/wav_input.h"

namespace ape {

// Blocks (samples per channel) in each frame at `level` (1000 to 5000).
std::uint32_t BlocksPerFrame(int level);

// Builds the whole compressed file in `out`. Levels other than 1000-5000 in steps of 1000 are
// refused.
Error Encode(const WavInput& input, int level, std::vector<std::uint8_t>& out);

// Compresses the WAV file at `wavPath` into `apePath`.
Error CompressFile(const char* wavPath, const char* apePath, int level);

}  // namespace ape
