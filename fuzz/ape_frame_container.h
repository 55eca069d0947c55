// The input of the frame fuzzer: six bytes choosing the stream's format and frame layout, then
// the frame data, which goes into a well-formed Monkey's Audio container around it. The fuzzer
// then spends its time on the bit stream instead of on the container's consistency checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ape_fuzz {

struct FrameLayout {
    int level = 1000;
    int bitsPerSample = 16;
    int channels = 2;
    std::uint32_t blocksPerFrame = 1;    // 1 to kMaxFrameBlocks
    std::uint32_t finalFrameBlocks = 1;  // 1 to blocksPerFrame
    std::uint32_t frames = 1;            // 1 to 4; the frame data is split evenly among them
};

inline constexpr std::size_t kLayoutBytes = 6;
inline constexpr std::uint32_t kMaxFrameBlocks = 8192;

// Every six bytes name some layout ...
FrameLayout ReadLayout(std::span<const std::uint8_t, kLayoutBytes> bytes);
// ... and every layout within the limits above has six bytes that name it.
void WriteLayout(const FrameLayout& layout, std::span<std::uint8_t, kLayoutBytes> bytes);

// The whole file: descriptor, header, seek table and the frames, without WAV header or MD5. Fewer
// frames than the layout asks for when there are fewer bytes than frames; none without bytes.
std::vector<std::uint8_t> BuildFile(const FrameLayout& layout,
                                    std::span<const std::uint8_t> frameData);

}  // namespace ape_fuzz
