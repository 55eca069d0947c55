// Decoding of Monkey's Audio files (format 3990), in memory or on disk, frame by frame, to the
// PCM bytes of the WAV file they were made from.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "audio/ape/byte_stream.h"
#include "audio/ape/error.h"
#include "audio/ape/file_info.h"

namespace ape {

class Md5;

class Decoder {
  public:
    // Reads the structure of `file`, which must outlive the decoder.
    Error Open(std::span<const std::uint8_t> file);
    // Reads the structure of the file at `path`, which is then read a frame at a time.
    Error Open(const char* path);

    const FileInfo& Info() const { return info_; }
    std::span<const std::uint8_t> WavHeader() const;
    // Copies the data that followed the samples in the WAV file, from its byte `from` on.
    Error ReadTerminatingData(std::uint64_t from, std::span<std::uint8_t> into);

    // Appends the frame's samples, interleaved and little-endian as in a WAV data chunk, after
    // checking them against the frame's CRC.
    Error DecodeFrame(std::uint32_t frame, std::vector<std::uint8_t>& pcm);
    Error DecodeAll(std::vector<std::uint8_t>& pcm);

    // Compares the stored MD5 with the file's content (no decoding).
    Error CheckMd5();

  private:
    enum class Width { kNarrow, kWide };
    Error OpenStore(std::unique_ptr<ByteStore> store);
    // Reads the whole count of terminating data where the tags it cut are the WAV file's own.
    void TakeWholeCountIfHashed();
    // Adds the file's bytes [begin, end) to `md5`.
    Error HashRange(std::uint64_t begin, std::uint64_t end, Md5& md5);
    Error DecodeFrameAs(std::uint32_t frame, Width width, std::vector<std::uint8_t>& pcm);

    std::unique_ptr<ByteStore> store_;
    std::vector<std::uint8_t> head_;  // from the descriptor to the end of the WAV header
    FileInfo info_;
    // Residuals of a stretch of the frame being decoded, between range decoder and filters.
    std::vector<std::int32_t> first_;
    std::vector<std::int32_t> second_;
};

// The WAV file an APE file was made from, decoded as it is read: header, samples, then the data
// that followed them. `decoded` is told after each frame; returning true stops the reading with
// Error::kCancelled.
class DecodedWavSource final : public ByteSource {
  public:
    DecodedWavSource(Decoder& decoder, std::function<bool(std::uint32_t decoded)> decoded);
    std::uint64_t Size() const override { return size_; }
    Error Read(std::span<std::uint8_t> into) override;

  private:
    Error Refill();

    Decoder& decoder_;
    std::function<bool(std::uint32_t)> decoded_;
    std::uint64_t size_ = 0;
    bool headerRead_ = false;
    std::uint32_t nextFrame_ = 0;
    std::uint64_t terminatingAt_ = 0;
    std::vector<std::uint8_t> pending_;  // bytes not yet read, from `at_` on
    std::size_t at_ = 0;
};

// Writes the WAV file the decoder's file was made from to `wav`, a frame at a time; `decoded`, if
// given, is told after each frame and stops the work with Error::kCancelled by returning true.
Error DecodeTo(Decoder& decoder, ByteSink& wav, const std::function<bool(std::uint32_t)>& decoded);

// Decodes the file at `apePath` into a WAV file at `wavPath`, as it was before compression. On
// failure nothing is written there and a file already there is left as it was.
Error DecompressFile(const char* apePath, const char* wavPath);
// Decodes and checks every frame and the MD5, writing nothing.
Error VerifyFile(const char* apePath);

}  // namespace ape
