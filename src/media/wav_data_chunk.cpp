/*
 * Finds a WAV file's data chunk by walking the chunk headers, and compares its claim with the real
 * file size to detect a cut file. CutWavDataChunk reads the head and leaves the parsing to
 * FindWavDataChunk, which works on memory alone.
 */
#include "media/wav_data_chunk.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

namespace media {

namespace {

// The most of a WAV file's head read for its chunks: the format chunk and the odd list or
// padding chunk before the data.
constexpr std::size_t kWavHeadBytes = 65536;

std::uint32_t LittleEndian32(const std::uint8_t* bytes) {
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

}  // namespace

std::optional<TWavDataChunk> FindWavDataChunk(std::span<const std::uint8_t> head) {
    constexpr std::size_t kRiffHeaderBytes = 12;
    constexpr std::size_t kChunkHeaderBytes = 8;
    constexpr std::uint32_t kStreamingSize = 0xFFFFFFFFu;
    if (head.size() < kRiffHeaderBytes || std::memcmp(head.data(), "RIFF", 4) != 0 ||
        std::memcmp(head.data() + 8, "WAVE", 4) != 0)
        return std::nullopt;
    std::size_t at = kRiffHeaderBytes;
    // A whole chunk header must fit in the head. From 12, a chunk of 5 bytes leads on to 12 + 8 +
    // 5 + 1 = 26.
    while (at + kChunkHeaderBytes <= head.size()) {
        const std::uint32_t bytes = LittleEndian32(head.data() + at + 4);
        if (std::memcmp(head.data() + at, "data", 4) == 0) {
            if (bytes == 0 || bytes == kStreamingSize) return std::nullopt;
            return TWavDataChunk{at + kChunkHeaderBytes, bytes};
        }
        // Chunks are padded to an even length.
        at += kChunkHeaderBytes + bytes + (bytes & 1u);
    }
    return std::nullopt;
}

std::optional<TWavDataChunk> CutWavDataChunk(const std::filesystem::path& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    std::vector<std::uint8_t> head(kWavHeadBytes);
    file.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    // A file shorter than the buffer ends the read early, so the head shrinks to the bytes that
    // arrived.
    head.resize(static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
    const std::optional<TWavDataChunk> chunk = FindWavDataChunk(head);
    // Offset 44 with 1000 bytes is whole in a file of 1044 bytes and cut in one of 1043.
    if (!chunk || chunk->offset + chunk->bytes <= size) return std::nullopt;
    return chunk;
}

}  // namespace media
