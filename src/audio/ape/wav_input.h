// The parts of a PCM WAV file the encoder needs: format, the header up to the samples (stored in
// the compressed file as it was), the samples and whatever follows them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "audio/ape/byte_stream.h"
#include "audio/ape/error.h"

namespace ape {

// Where the parts of a WAV file lie, and the format of its samples.
struct WavLayout {
    std::uint16_t channels = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint32_t sampleRate = 0;
    std::uint64_t headerBytes = 0;  // from "RIFF" to the data chunk's size field
    std::uint64_t dataBytes = 0;
    std::uint64_t trailerBytes = 0;  // bytes after the data chunk
};

// A walk through a WAV file's chunks that can go on as more of the file arrives.
struct WavScan {
    std::uint64_t at = 12;  // the next chunk
    bool haveFormat = false;
    std::uint16_t blockAlign = 0;
    WavLayout layout;
};

// Walks the chunks in `head`, the first bytes of a WAV file of `fileBytes` bytes, from where
// `scan` stopped. Error::kNone when the data chunk is found; Error::kTruncated when the walk needs
// the first `needed` bytes of the file; Error::kBadWav for anything but PCM the encoder takes.
// Accepts WAVE_FORMAT_PCM and WAVE_FORMAT_EXTENSIBLE with the PCM sub-format, 8/16/24-bit, mono
// or stereo.
Error ScanWav(std::span<const std::uint8_t> head, std::uint64_t fileBytes, WavScan& scan,
              std::uint64_t& needed);

// Reads a WAV file's header from `source`, which is then at the first sample.
Error ReadWavHeader(ByteSource& source, WavLayout& layout, std::vector<std::uint8_t>& header);

// A whole WAV file in memory.
struct WavInput {
    std::uint16_t channels = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint32_t sampleRate = 0;
    std::span<const std::uint8_t> header;  // from "RIFF" to the data chunk's size field
    std::span<const std::uint8_t> samples;
    std::span<const std::uint8_t> trailer;  // bytes after the data chunk
};

// `wav` must outlive `input`.
Error ParseWav(std::span<const std::uint8_t> wav, WavInput& input);

}  // namespace ape
