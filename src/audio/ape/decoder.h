// Decoding of Monkey's Audio files (format 3990) held in memory, frame by frame, to the PCM bytes
// of the WAV file they were made from.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "audio/ape/error.h"
#include "audio/ape/file_info.h"

namespace ape {

class Decoder {
  public:
    // Reads the structure of `file`, which must outlive the decoder.
    Error Open(std::span<const std::uint8_t> file);

    const FileInfo& Info() const { return info_; }
    std::span<const std::uint8_t> WavHeader() const;
    std::span<const std::uint8_t> TerminatingData() const;

    // Appends the frame's samples, interleaved and little-endian as in a WAV data chunk, after
    // checking them against the frame's CRC.
    Error DecodeFrame(std::uint32_t frame, std::vector<std::uint8_t>& pcm);
    Error DecodeAll(std::vector<std::uint8_t>& pcm);

    // Compares the stored MD5 with the file's content (no decoding).
    Error CheckMd5() const;

  private:
    enum class Width { kNarrow, kWide };
    Error DecodeFrameAs(std::uint32_t frame, Width width, std::vector<std::uint8_t>& pcm);

    std::span<const std::uint8_t> file_;
    FileInfo info_;
    // Residuals of the frame being decoded, between range decoder and filters.
    std::vector<std::int32_t> first_;
    std::vector<std::int32_t> second_;
};

// Decodes the file at `apePath` into a WAV file at `wavPath`, as it was before compression.
Error DecompressFile(const char* apePath, const char* wavPath);
// Decodes and checks every frame and the MD5, writing nothing.
Error VerifyFile(const char* apePath);

}  // namespace ape
