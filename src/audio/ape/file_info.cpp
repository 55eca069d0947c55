#include "audio/ape/file_info.h"

#include <algorithm>

#include "audio/ape/byte_order.h"

namespace ape {
namespace {

// Frames larger than this many blocks are refused (the insane level uses 1,179,648).
constexpr std::uint32_t kMaxBlocksPerFrame = 1u << 22;
// The samples are given back as the data chunk of a WAV file, whose size field has 32 bits. A few
// kilobytes of silent frames can claim far more, which no caller could hold.
constexpr std::uint64_t kMaxPcmBytes = 0xFFFFFFFFu;

bool LevelSupported(std::uint16_t level) {
    return level >= 1000 && level <= 5000 && level % 1000 == 0;
}

// The bytes the tags at the end take, from the file's last bytes. An ID3v1 tag counted as the
// whole of the data after the samples is that data: encoders keep a WAV file's own ID3v1 tag
// as its 128 terminating bytes.
std::uint64_t TrailingTagBytes(std::span<const std::uint8_t> tail, std::uint32_t counted) {
    constexpr std::size_t kId3v1Bytes = 128;
    constexpr std::size_t kApeFooterBytes = 32;
    constexpr std::uint32_t kApeHasHeader = 0x80000000u;
    std::uint64_t bytes = 0;
    if (tail.size() >= kId3v1Bytes &&
        std::equal(tail.end() - kId3v1Bytes, tail.end() - kId3v1Bytes + 3, "TAG")) {
        if (counted == kId3v1Bytes) return 0;
        bytes = kId3v1Bytes;
        tail = tail.first(tail.size() - kId3v1Bytes);
    }
    if (tail.size() >= kApeFooterBytes) {
        const std::uint8_t* footer = tail.data() + tail.size() - kApeFooterBytes;
        // The size counts the items and the footer; a header before them is flagged.
        if (std::equal(footer, footer + 8, "APETAGEX"))
            bytes += std::uint64_t(Le32(footer + 12)) +
                     ((Le32(footer + 20) & kApeHasHeader) != 0 ? kApeFooterBytes : 0);
    }
    return bytes;
}

}  // namespace

std::uint64_t HeadBytes(std::span<const std::uint8_t> first) {
    if (first.size() < kDescriptorBytes) return kDescriptorBytes;
    const std::uint8_t* p = first.data();
    // Widening the first term makes the whole sum 64 bits, so four sizes near 4 GiB cannot wrap.
    return std::uint64_t(Le32(p + 8)) + Le32(p + 12) + Le32(p + 16) + Le32(p + 20);
}

Error ParseFileInfo(std::span<const std::uint8_t> file, FileInfo& info) {
    return ParseFileInfo(file, file.last(std::min(file.size(), kTagSearchBytes)), file.size(),
                         info);
}

Error ParseFileInfo(std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail,
                    std::uint64_t fileBytes, FileInfo& info) {
    info = FileInfo{};
    if (fileBytes < 6) return Error::kTruncated;
    if (head.size() < std::min<std::uint64_t>(fileBytes, kDescriptorBytes))
        return Error::kTruncated;
    const std::uint8_t* p = head.data();
    if (p[0] != 'M' || p[1] != 'A' || p[2] != 'C' || p[3] != ' ') return Error::kNotApe;
    info.version = Le16(p + 4);
    if (info.version != kFormatVersion) return Error::kUnsupportedVersion;
    if (fileBytes < kDescriptorBytes) return Error::kTruncated;

    info.descriptorBytes = Le32(p + 8);
    info.headerBytes = Le32(p + 12);
    info.seekTableBytes = Le32(p + 16);
    info.wavHeaderBytes = Le32(p + 20);
    info.frameDataBytes = Le32(p + 24) | std::uint64_t(Le32(p + 28)) << 32;
    info.terminatingCount = Le32(p + 32);
    info.terminatingBytes = info.terminatingCount;
    for (int i = 0; i < 16; ++i) info.md5[i] = p[36 + i];
    if (info.descriptorBytes < kDescriptorBytes || info.headerBytes < kHeaderBytes ||
        info.seekTableBytes % 4 != 0) {
        return Error::kBadHeader;
    }
    if (fileBytes < std::uint64_t(info.descriptorBytes) + info.headerBytes) {
        return Error::kTruncated;
    }
    if (head.size() < std::min(fileBytes, HeadBytes(head))) return Error::kTruncated;

    const std::uint8_t* h = p + info.descriptorBytes;
    info.level = Le16(h);
    info.formatFlags = Le16(h + 2);
    info.blocksPerFrame = Le32(h + 4);
    info.finalFrameBlocks = Le32(h + 8);
    info.totalFrames = Le32(h + 12);
    info.bitsPerSample = Le16(h + 16);
    info.channels = Le16(h + 18);
    info.sampleRate = Le32(h + 20);

    if ((info.bitsPerSample != 8 && info.bitsPerSample != 16 && info.bitsPerSample != 24) ||
        (info.channels != 1 && info.channels != 2) || !LevelSupported(info.level)) {
        return Error::kUnsupportedFormat;
    }
    if (info.blocksPerFrame == 0 || info.blocksPerFrame > kMaxBlocksPerFrame ||
        info.finalFrameBlocks > info.blocksPerFrame || info.sampleRate == 0) {
        return Error::kBadHeader;
    }
    if (info.totalFrames > 0 && info.finalFrameBlocks == 0) return Error::kBadHeader;
    if (info.totalFrames > info.seekTableBytes / 4) return Error::kBadSeekTable;
    // The frame data size is 64 bits wide: bound it first, so that the sums of sizes cannot wrap.
    if (info.frameDataBytes > fileBytes || fileBytes < info.FrameDataEnd())
        return Error::kTruncated;
    const std::uint64_t tagBytes = TrailingTagBytes(tail, info.terminatingBytes);
    const std::uint64_t tagsAt =
        std::max(info.FrameDataEnd(), fileBytes - std::min(tagBytes, fileBytes));
    info.terminatingBytes =
        std::uint32_t(std::min<std::uint64_t>(info.terminatingBytes, tagsAt - info.FrameDataEnd()));
    info.terminatingAt = tagsAt - info.terminatingBytes;

    const std::uint8_t* seek = h + info.headerBytes;
    info.seekTable.resize(info.totalFrames);
    for (std::uint32_t i = 0; i < info.totalFrames; ++i) {
        info.seekTable[i] = Le32(seek + std::size_t{4} * i);
        const std::uint64_t previous = i == 0 ? info.FirstFrameOffset() : info.seekTable[i - 1];
        const bool inOrder = i == 0 ? info.seekTable[i] == previous : info.seekTable[i] > previous;
        if (!inOrder || info.seekTable[i] >= info.FrameDataEnd()) return Error::kBadSeekTable;
    }
    if (info.TotalBlocks() * info.BlockAlign() > kMaxPcmBytes) return Error::kUnsupportedFormat;
    return Error::kNone;
}

// `frame` must be below totalFrames. With offsets 100, 250 and 400 and frame data ending at 500,
// frame 1 is [250, 400) and frame 2 is [400, 500).
FrameRange FrameBytes(const FileInfo& info, std::uint32_t frame) {
    FrameRange range;
    range.begin = info.seekTable[frame];
    range.end = frame + 1 < info.totalFrames ? info.seekTable[frame + 1] : info.FrameDataEnd();
    return range;
}

}  // namespace ape
