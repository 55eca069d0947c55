/*
 * Translates between a six-byte prefix and a frame layout, and wraps raw bytes in a file that
 * follows such a layout. Reading folds any byte values into range, while writing yields the
 * smallest format byte for a layout, so bytes may change on a round trip but the layout does not.
 * The builder takes its layout as given and lowers only the frame count.
 */
#include "ape_frame_container.h"

#include <algorithm>

#include "audio/ape/byte_order.h"
#include "audio/ape/file_info.h"

namespace ape_fuzz {
namespace {

constexpr int kBits[] = {8, 16, 24};
constexpr std::uint32_t kSampleRate = 44100;

}  // namespace

FrameLayout ReadLayout(std::span<const std::uint8_t, kLayoutBytes> bytes) {
    FrameLayout layout;
    const int format = bytes[0];
    // The format byte is a mixed-radix number: level modulo 5, then sample size modulo 3, then
    // channels modulo 2. For example 37 gives level 3000, 16 bits and one channel; WriteLayout
    // turns that back into 7.
    layout.level = 1000 * (1 + format % 5);
    layout.bitsPerSample = kBits[format / 5 % 3];
    layout.channels = 1 + format / 15 % 2;
    // Masking works as a modulo only while kMaxFrameBlocks is a power of two.
    layout.blocksPerFrame = 1 + (ape::Le16(bytes.data() + 1) & (kMaxFrameBlocks - 1));
    // Needs blocksPerFrame set first: with 100 blocks per frame, a raw 250 becomes 51.
    layout.finalFrameBlocks = 1 + ape::Le16(bytes.data() + 3) % layout.blocksPerFrame;
    layout.frames = 1 + (bytes[5] & 3u);
    return layout;
}

void WriteLayout(const FrameLayout& layout, std::span<std::uint8_t, kLayoutBytes> bytes) {
    // The sample size must be one of kBits; a missed search gives index 3, whose 15 would read
    // back as a channel step.
    const int bits = int(std::find(std::begin(kBits), std::end(kBits), layout.bitsPerSample) -
                         std::begin(kBits));
    bytes[0] = std::uint8_t((layout.level / 1000 - 1) + 5 * bits + 15 * (layout.channels - 1));
    ape::PutLe16(bytes.data() + 1, std::uint16_t(layout.blocksPerFrame - 1));
    ape::PutLe16(bytes.data() + 3, std::uint16_t(layout.finalFrameBlocks - 1));
    bytes[5] = std::uint8_t(layout.frames - 1);
}

std::vector<std::uint8_t> BuildFile(const FrameLayout& layout,
                                    std::span<const std::uint8_t> frameData) {
    const std::uint32_t frames =
        std::min<std::uint32_t>(layout.frames, std::uint32_t(frameData.size()));
    const std::uint32_t seekBytes = 4 * frames;
    const std::size_t firstFrame = ape::kDescriptorBytes + ape::kHeaderBytes + seekBytes;
    // The vector starts zeroed, so header fields not written below stay zero.
    std::vector<std::uint8_t> file(firstFrame);
    std::uint8_t* d = file.data();
    d[0] = 'M';
    d[1] = 'A';
    d[2] = 'C';
    d[3] = ' ';
    ape::PutLe16(d + 4, ape::kFormatVersion);
    ape::PutLe32(d + 8, ape::kDescriptorBytes);
    ape::PutLe32(d + 12, ape::kHeaderBytes);
    ape::PutLe32(d + 16, seekBytes);
    ape::PutLe32(d + 24, std::uint32_t(frameData.size()));

    std::uint8_t* h = d + ape::kDescriptorBytes;
    ape::PutLe16(h, std::uint16_t(layout.level));
    ape::PutLe32(h + 4, layout.blocksPerFrame);
    ape::PutLe32(h + 8, layout.finalFrameBlocks);
    ape::PutLe32(h + 12, frames);
    ape::PutLe16(h + 16, std::uint16_t(layout.bitsPerSample));
    ape::PutLe16(h + 18, std::uint16_t(layout.channels));
    ape::PutLe32(h + 20, kSampleRate);

    std::uint8_t* seek = h + ape::kHeaderBytes;
    // Division rounds down and the last frame takes the rest: 10 bytes in 3 frames start at 0, 3
    // and 6, the last one having 4. The test avoids dividing by zero.
    const std::size_t piece = frames == 0 ? 0 : frameData.size() / frames;
    for (std::uint32_t i = 0; i < frames; ++i)
        ape::PutLe32(seek + 4 * i, std::uint32_t(firstFrame + i * piece));
    file.insert(file.end(), frameData.begin(), frameData.end());
    return file;
}

}  // namespace ape_fuzz
