// The parts of a PCM WAV file the encoder needs: format, the header up to the samples (stored in
// the compressed file as it was), the samples and whatever follows them.
#pragma once

#include <cstdint>
#include <span>

#include "audio/ape/error.h"

namespace ape {

struct WavInput {
    std::uint16_t channels = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint32_t sampleRate = 0;
    std::span<const std::uint8_t> header;  // from "RIFF" to the data chunk's size field
    std::span<const std::uint8_t> samples;
    std::span<const std::uint8_t> trailer;  // bytes after the data chunk
};

// Accepts WAVE_FORMAT_PCM and WAVE_FORMAT_EXTENSIBLE with the PCM sub-format, 8/16/24-bit, mono
// or stereo. `wav` must outlive `input`.
Error ParseWav(std::span<const std::uint8_t> wav, WavInput& input);

}  // namespace ape
