// Encoding PCM WAV data into a Monkey's Audio file of format version 3990.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "audio/ape/byte_stream.h"
#include "audio/ape/error.h"
#include "audio/ape/wav_input.h"

namespace ape {

// Blocks (samples per channel) in each frame at `level` (1000 to 5000).
std::uint32_t BlocksPerFrame(int level);

struct EncodeOptions {
    // Told on the calling thread after each frame how many of the `total` frames are done (1, 2,
    // ... in turn); returning true stops the encoding with Error::kCancelled.
    std::function<bool(std::uint32_t done, std::uint32_t total)> progress;
    // Threads to encode on, each frame on one of its own (two share each stereo frame at level
    // 5000): 0 uses one per hardware thread, at most 8. The output does not depend on it.
    unsigned threads = 0;
};

// Compresses the WAV file read from `wav` (from its start) into `out`, frame by frame as the
// samples arrive: a few frames are held at a time, whatever the input's length. Levels other
// than 1000-5000 in steps of 1000 are refused. On failure `out` holds part of a file, which the
// caller drops.
Error Encode(ByteSource& wav, int level, ByteSink& out, const EncodeOptions& options);

// The same for a WAV file in memory: the whole compressed file in `out`, which is left empty on
// failure.
Error Encode(const WavInput& input, int level, std::vector<std::uint8_t>& out,
             const EncodeOptions& options);
Error Encode(const WavInput& input, int level, std::vector<std::uint8_t>& out);

// Compresses the WAV file at `wavPath` into `apePath`. On failure nothing is written there and
// a file already there is left as it was.
Error CompressFile(const char* wavPath, const char* apePath, int level,
                   const EncodeOptions& options = {});

}  // namespace ape
