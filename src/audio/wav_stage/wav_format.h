// The sample format of the WAV file the WAV stage writes: the bit depth that keeps what the input
// holds; the rate and depth the encoder after the stage takes come from its road.
#pragma once

#include <cstdint>

#include "muravel/enums.h"

namespace audio {

// The depth, 8, 16 or 24 bits, that loses nothing of the input's audio: PCM by its codec,
// lossless codecs by the sample format the media library decodes them to (an AVSampleFormat
// value, -1 when unknown). Deeper samples (32-bit integer or float PCM) keep 24, the most the
// compressor reads. Lossy codecs and inputs that tell nothing keep 16.
int WavBitsForInput(std::int32_t codecId, std::int32_t sampleFormat);

// What the WAV stage writes for the road of `audioFormat`; a rate of 0 keeps the input's.
struct TWavFormat {
    int sampleRate = 0;
    int bitsPerSample = 16;
};

// What the road after the stage takes, from the host's rate (0: none set) and the input's depth
// (WavBitsForInput); each road that runs the stage gives its own.
using TWavFormatRule = TWavFormat (*)(int hostSampleRate, int inputBits);

}  // namespace audio
