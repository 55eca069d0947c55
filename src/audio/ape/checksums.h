// The two checksums of the format: CRC-32 over each frame's PCM and MD5 over the file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace ape {

// CRC-32 (reflected, polynomial 0xEDB88320) continued from `crc`; start with 0xFFFFFFFF.
std::uint32_t UpdateCrc32(std::uint32_t crc, std::span<const std::uint8_t> bytes);

// The value a frame stores for PCM whose running CRC (started at 0xFFFFFFFF) is `crc`.
inline std::uint32_t FrameCrcValue(std::uint32_t crc) { return ~crc >> 1; }

class Md5 {
  public:
    Md5();
    void Update(std::span<const std::uint8_t> bytes);
    std::array<std::uint8_t, 16> Finish();

  private:
    void Block(const std::uint8_t* block);

    std::array<std::uint32_t, 4> state_;
    std::array<std::uint8_t, 64> pending_{};
    std::size_t pendingBytes_ = 0;
    std::uint64_t totalBytes_ = 0;
};

}  // namespace ape
