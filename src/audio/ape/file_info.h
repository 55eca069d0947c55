// The layout of a Monkey's Audio file of format version 3990: descriptor, header, seek table,
// the stored WAV header, the frames and the data that followed the samples in the WAV file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "audio/ape/error.h"

namespace ape {

inline constexpr std::uint16_t kFormatVersion = 3990;
inline constexpr std::size_t kDescriptorBytes = 52;
inline constexpr std::size_t kHeaderBytes = 24;

struct FileInfo {
    std::uint16_t version = 0;
    std::uint16_t level = 0;  // 1000 (fast) to 5000 (insane)
    std::uint16_t formatFlags = 0;
    std::uint32_t blocksPerFrame = 0;
    std::uint32_t finalFrameBlocks = 0;
    std::uint32_t totalFrames = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;

    std::uint32_t descriptorBytes = 0;
    std::uint32_t headerBytes = 0;
    std::uint32_t seekTableBytes = 0;
    std::uint32_t wavHeaderBytes = 0;
    std::uint64_t frameDataBytes = 0;
    std::uint32_t terminatingCount = 0;  // the descriptor's count of the data after the samples
    std::uint32_t terminatingBytes = 0;  // as far as the file holds them (ParseFileInfo)
    std::uint64_t terminatingAt = 0;     // where they start: they end where the tags start
    std::array<std::uint8_t, 16> md5{};

    std::vector<std::uint32_t> seekTable;  // file offset of each frame

    std::uint64_t FirstFrameOffset() const {
        return std::uint64_t(descriptorBytes) + headerBytes + seekTableBytes + wavHeaderBytes;
    }
    std::uint64_t FrameDataEnd() const { return FirstFrameOffset() + frameDataBytes; }
    std::uint32_t FrameBlocks(std::uint32_t frame) const {
        return frame + 1 == totalFrames ? finalFrameBlocks : blocksPerFrame;
    }
    std::uint64_t TotalBlocks() const {
        return totalFrames == 0
                   ? 0
                   : std::uint64_t(totalFrames - 1) * blocksPerFrame + finalFrameBlocks;
    }
    std::uint32_t BlockAlign() const { return channels * (bitsPerSample / 8u); }
};

// The file's last bytes in which its tags are found: an ID3v1 tag and the footer of an APE tag.
inline constexpr std::size_t kTagSearchBytes = 128 + 32;

// Reads and checks the structure of a file of `fileBytes` bytes from `head`, its first bytes,
// and `tail`, its last kTagSearchBytes (or all of a shorter file): the descriptor's sizes say how
// many of the first are needed (HeadBytes), and a head shorter than that (or than the file) is
// Error::kTruncated. The data after the samples is the last bytes before the file's tags (an
// ID3v1 tag, an APE tag before it or alone), as many as the descriptor counts and the file holds
// after the frames: encoders count more than they wrote, and decoders read what is there. (The
// decoder takes a count that reaches the file's end whole when the MD5 confirms it.)
Error ParseFileInfo(std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail,
                    std::uint64_t fileBytes, FileInfo& info);
// The same for a whole file held in memory.
Error ParseFileInfo(std::span<const std::uint8_t> file, FileInfo& info);

// The bytes from the start of the file to its first frame, as far as the descriptor (`first`, up
// to kDescriptorBytes of the file's first bytes) tells; kDescriptorBytes when it cannot tell.
std::uint64_t HeadBytes(std::span<const std::uint8_t> first);

// Byte range [begin, end) of a frame inside the file.
struct FrameRange {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
};
FrameRange FrameBytes(const FileInfo& info, std::uint32_t frame);

}  // namespace ape
