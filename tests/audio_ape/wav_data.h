// The data chunk of a WAV file, found by walking its chunks (test side, independent of the codec).
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace ape_test {

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);
// Empty when the file has no data chunk.
std::vector<std::uint8_t> WavDataChunk(const std::vector<std::uint8_t>& wav);

}  // namespace ape_test
