/*
 * Reads whole files into memory and finds the sample bytes of a WAV by stepping from one chunk to
 * the next.
 */
#include "audio_ape/wav_data.h"

#include <fstream>
#include <iterator>

namespace ape_test {

// A file that cannot be opened gives an empty vector, not an error.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> WavDataChunk(const std::vector<std::uint8_t>& wav) {
    auto le32 = [&](std::size_t at) {
        return std::uint32_t(wav[at]) | std::uint32_t(wav[at + 1]) << 8 |
               std::uint32_t(wav[at + 2]) << 16 | std::uint32_t(wav[at + 3]) << 24;
    };
    // The first chunk follows the 12 bytes of RIFF, size and WAVE.
    std::size_t at = 12;
    while (at + 8 <= wav.size()) {
        const std::uint32_t size = le32(at + 4);
        if (wav[at] == 'd' && wav[at + 1] == 'a' && wav[at + 2] == 't' && wav[at + 3] == 'a') {
            // A size that runs past the end is cut to the bytes present.
            const std::size_t end = std::min<std::size_t>(wav.size(), at + 8 + std::size_t(size));
            return {wav.begin() + std::ptrdiff_t(at + 8), wav.begin() + std::ptrdiff_t(end)};
        }
        // Odd chunks carry a padding byte: size 5 advances 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return {};
}

}  // namespace ape_test
