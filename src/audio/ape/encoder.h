// Encoding PCM WAV data into a Monkey's Audio file of format version 3990.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "audio/ape/error.h"
#include "audio/ape/wav_input.h"

namespace ape {

// Blocks (samples per channel) in each frame at `level` (1000 to 5000).
std::uint32_t BlocksPerFrame(int level);

struct EncodeOptions {
    // Told on the calling thread after each frame how many of the `total` frames are done (1, 2,
    // ... in turn); returning true stops the encoding with Error::kCancelled.
    std::function<bool(std::uint32_t done, std::uint32_t total)> progress;
    // Frames encoded at once, each on its own thread: 0 uses one thread per hardware thread (at
    // most 8). The output does not depend on it.
    unsigned threads = 0;
};

// Builds the whole compressed file in `out`, which is left empty on failure. Levels other than
// 1000-5000 in steps of 1000 are refused.
Error Encode(const WavInput& input, int level, std::vector<std::uint8_t>& out,
             const EncodeOptions& options);
Error Encode(const WavInput& input, int level, std::vector<std::uint8_t>& out);

// Compresses the WAV file at `wavPath` into `apePath`.
Error CompressFile(const char* wavPath, const char* apePath, int level);

}  // namespace ape
