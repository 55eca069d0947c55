// The sample format of the WAV file the WAV stage writes: the bit depth that keeps what the input
// holds, and the rate and channels each encoder after the stage can take.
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

// The host's rate wins over the input's, and on the MP3 road it is one the encoder takes; only
// the APE road keeps more than 16 bits (the MP3 encoder is lossy anyway).
TWavFormat WavFormatForRoad(TORVAudioFormatType audioFormat, int hostSampleRate, int inputBits);

}  // namespace audio
