// Damaged and unsupported files are refused with an error code, never a crash or a hang.
#include <gtest/gtest.h>

#include <filesystem>

#include "audio/ape/byte_order.h"
#include "audio/ape/checksums.h"
#include "audio/ape/decoder.h"
#include "audio_ape/wav_data.h"

namespace {

namespace fs = std::filesystem;

// Reads a stored sample by its bare file name, from the directory the build passes in as
// MURAVEL_APE_REPO_VECTORS. The tests damage their own copies of the bytes, so the files on disk
// stay as they are.
std::vector<std::uint8_t> Vector(const char* name) {
    return ape_test::ReadBytes(fs::path(MURAVEL_APE_REPO_VECTORS) / name);
}

// Opens and decodes everything; the first error met.
ape::Error DecodeEverything(const std::vector<std::uint8_t>& file) {
    ape::Decoder decoder;
    // An Open error ends the run here, so a caller sees one code whether the file failed at its
    // headers or in its frames. Tests that care which of the two refused it call the decoder
    // themselves.
    if (const ape::Error error = decoder.Open(file); error != ape::Error::kNone) return error;
    std::vector<std::uint8_t> pcm;
    return decoder.DecodeAll(pcm);
}

// One field overwritten in an otherwise good file. The value is 16 bits wide even where the field
// is wider; the test picks the width it writes.
struct HeaderDamage {
    const char* what;
    std::size_t offset;  // into the file
    std::uint16_t value;
    ape::Error expected;
};

TEST(MalformedInputTest, HeaderFieldsOutsideTheFormatAreRefused) {
    // Descriptor at 0 (52 bytes), header at 52.
    const HeaderDamage cases[] = {
        {"signature", 0, 0x4141, ape::Error::kNotApe},
        {"older version", 4, 3980, ape::Error::kUnsupportedVersion},
        {"newer version", 4, 3999, ape::Error::kUnsupportedVersion},
        {"short descriptor", 8, 20, ape::Error::kBadHeader},
        {"level 1500", 52, 1500, ape::Error::kUnsupportedFormat},
        {"level 6000", 52, 6000, ape::Error::kUnsupportedFormat},
        {"12 bits", 52 + 16, 12, ape::Error::kUnsupportedFormat},
        {"3 channels", 52 + 18, 3, ape::Error::kUnsupportedFormat},
        {"no blocks per frame", 52 + 4, 0, ape::Error::kBadHeader},
        {"more frames than seek entries", 52 + 12, 9, ape::Error::kBadSeekTable},
    };
    const auto original = Vector("mono8-2000.ape");
    // Each case starts from a fresh copy, so the error can only come from the one field it
    // changed.
    for (const HeaderDamage& c : cases) {
        auto file = original;
        // Blocks per frame is a 32-bit field and has to become 0 as a whole. A 16-bit write would
        // leave its upper half: 73,728 (0x12000), for one, would turn into 0x10000 and not 0.
        if (c.offset == 52 + 4) {
            ape::PutLe32(file.data() + c.offset, c.value);
        } else {
            ape::PutLe16(file.data() + c.offset, c.value);
        }
        EXPECT_EQ(DecodeEverything(file), c.expected) << c.what;
    }
}

// A frame data size to write into the descriptor. With `wraps` set, frameDataBytes is the distance
// below 2^64, so that a case can be stated from where the sum with the first frame's offset lands.
struct SizeClaim {
    const char* what;
    std::uint64_t frameDataBytes;  // relative to the wrap-around when `wraps`
    bool wraps;
    std::uint32_t terminatingBytes;
};

TEST(MalformedInputTest, SizesBeyondTheFileAreRefusedEvenWhenTheirSumWraps) {
    const auto original = Vector("tiny16-2000.ape");
    ape::Decoder probe;
    ASSERT_EQ(probe.Open(original), ape::Error::kNone);
    const std::uint64_t first = probe.Info().FirstFrameOffset();
    // In the first case the size is 2^64 - first - 2: the frames end at 2^64 - 2, and 16
    // terminating bytes more bring a 64-bit sum round to 14, which looks well inside the file. In
    // the second the sum is 0 with no terminating bytes at all. The third does not wrap and ends
    // one byte past the file.
    const SizeClaim cases[] = {
        {"frame data ending 2 bytes before the wrap, 16 bytes after it", first + 2, true, 16},
        {"frame data ending exactly at the wrap", first, true, 0},
        {"frame data one byte longer than the file", original.size() - first + 1, false, 0},
    };
    for (const SizeClaim& c : cases) {
        auto file = original;
        // Unsigned subtraction from 0 is defined to wrap, giving 2^64 - frameDataBytes.
        const std::uint64_t size = c.wraps ? 0 - c.frameDataBytes : c.frameDataBytes;
        // The 64-bit size is stored as two 32-bit halves, the low one first.
        ape::PutLe32(file.data() + 24, std::uint32_t(size));
        ape::PutLe32(file.data() + 28, std::uint32_t(size >> 32));
        ape::PutLe32(file.data() + 32, c.terminatingBytes);
        ape::Decoder decoder;
        // Only Open runs: the sizes must be refused before a frame is decoded.
        EXPECT_EQ(decoder.Open(file), ape::Error::kTruncated) << c.what;
    }
}

// The header fields BuildFile lets a test choose; the defaults describe a single block of 16-bit
// stereo.
struct Layout {
    std::uint16_t level = 1000;
    std::uint16_t bits = 16;
    std::uint16_t channels = 2;
    std::uint32_t blocksPerFrame = 1;
    std::uint32_t finalFrameBlocks = 1;
};

// Descriptor, header and seek table (no WAV header, no MD5), then the frames as given.
std::vector<std::uint8_t> BuildFile(const Layout& layout,
                                    const std::vector<std::vector<std::uint8_t>>& frames) {
    const std::uint32_t count = std::uint32_t(frames.size());
    // The bytes start as zeros, so the fields not set below, such as the terminating bytes and the
    // upper half of the frame data size, read as 0.
    std::vector<std::uint8_t> file(52 + 24 + 4 * count);
    std::uint8_t* d = file.data();
    ape::PutLe32(d, 0x2043414D);  // "MAC "
    ape::PutLe16(d + 4, 3990);
    ape::PutLe32(d + 8, 52);
    ape::PutLe32(d + 12, 24);
    ape::PutLe32(d + 16, 4 * count);
    std::uint8_t* h = d + 52;
    ape::PutLe16(h, layout.level);
    ape::PutLe32(h + 4, layout.blocksPerFrame);
    ape::PutLe32(h + 8, layout.finalFrameBlocks);
    ape::PutLe32(h + 12, count);
    ape::PutLe16(h + 16, layout.bits);
    ape::PutLe16(h + 18, layout.channels);
    ape::PutLe32(h + 20, 44100);
    // Seek entries count from the start of the file. Two frames of 8 bytes give a table of 8, so
    // the first frame is at 52 + 24 + 8 = 84 and the second at 92.
    std::uint32_t offset = std::uint32_t(file.size());
    for (std::uint32_t i = 0; i < count; ++i) {
        ape::PutLe32(h + 24 + 4 * i, offset);
        offset += std::uint32_t(frames[i].size());
    }
    // This has to come before the frames are appended: file.size() is still where they begin, and
    // the insertions may move the buffer and leave `d` and `h` dangling.
    ape::PutLe32(d + 24, offset - std::uint32_t(file.size()));
    for (const auto& frame : frames) file.insert(file.end(), frame.begin(), frame.end());
    return file;
}

// A frame whose stream follows the CRC of `pcm` (the stream in file byte order).
std::vector<std::uint8_t> Frame(const std::vector<std::uint8_t>& pcm,
                                const std::vector<std::uint8_t>& stream) {
    std::vector<std::uint8_t> frame(4);
    // The CRC is taken over the samples the test expects, so the frame passes its check only if
    // the decoder arrives at exactly those.
    ape::PutLe32(frame.data(), ape::FrameCrcValue(ape::UpdateCrc32(0xFFFFFFFFu, pcm)));
    frame.insert(frame.end(), stream.begin(), stream.end());
    return frame;
}

struct DamagedFrame {
    const char* what;
    Layout layout;
    std::vector<std::uint8_t> stream;
    std::vector<std::uint8_t> pcm;  // what the frame decodes to
};

TEST(MalformedInputTest, DamagedFramesDecodeToAnyValueWithoutOverflow) {
    // 8-bit WAV samples are unsigned with 128 as their zero. Adding 128 to 2^31 - 2 (0x7FFFFFFE)
    // goes past the largest signed 32-bit value; the low byte of the sum, 0xFE + 0x80 = 0x17E, is
    // the 0x7e expected.
    const DamagedFrame cases[] = {
        {"8-bit sample of 2^31 - 2",
         {2000, 8, 1, 1, 1},
         {0xff, 0xff, 0xff, 0xff, 0xfd, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
         {0x7e}},
    };
    for (const DamagedFrame& c : cases) {
        const auto file = BuildFile(c.layout, {Frame(c.pcm, c.stream)});
        ape::Decoder decoder;
        ASSERT_EQ(decoder.Open(file), ape::Error::kNone) << c.what;
        std::vector<std::uint8_t> pcm;
        EXPECT_EQ(decoder.DecodeAll(pcm), ape::Error::kNone) << c.what;
        EXPECT_EQ(pcm, c.pcm) << c.what;
    }
}

struct SilentClaim {
    const char* what;
    Layout layout;
    std::uint32_t frames;
    ape::Error expected;
};

TEST(MalformedInputTest, SilentFramesClaimingMoreThanAWavFileHoldsAreRefused) {
    // Eight bytes per frame: a CRC word with the flags bit, then both channels silent.
    const std::vector<std::uint8_t> silent = {0, 0, 0, 0x80, 3, 0, 0, 0};
    constexpr std::uint32_t kMaxFrame = 1u << 22;
    // With one byte per block, 1024 frames of 2^22 blocks come to 2^32 bytes, one more than a
    // 32-bit WAV size can hold. Taking one block off the final frame gives 2^32 - 1, the largest
    // claim accepted.
    const SilentClaim cases[] = {
        {"4 GiB - 1 of 8-bit mono",
         {1000, 8, 1, kMaxFrame, kMaxFrame - 1},
         1024,
         ape::Error::kNone},
        {"4 GiB of 8-bit mono",
         {1000, 8, 1, kMaxFrame, kMaxFrame},
         1024,
         ape::Error::kUnsupportedFormat},
        {"256 GiB of 24-bit stereo",
         {1000, 24, 2, kMaxFrame, kMaxFrame},
         1u << 14,
         ape::Error::kUnsupportedFormat},
    };
    for (const SilentClaim& c : cases) {
        const auto file = BuildFile(c.layout, std::vector(c.frames, silent));
        ape::Decoder decoder;
        // The accepted case is opened but not decoded, as its 12 KB file would unfold to 4 GiB of
        // samples.
        EXPECT_EQ(decoder.Open(file), c.expected) << c.what;
    }
}

TEST(MalformedInputTest, EveryTruncationIsRefused) {
    const auto original = Vector("tiny16-2000.ape");
    // The sizes run from the empty file to one byte short of the whole. The error depends on where
    // the cut falls, so the test asks only that there is one.
    for (std::size_t size = 0; size < original.size(); ++size) {
        const std::vector<std::uint8_t> file(original.begin(),
                                             original.begin() + std::ptrdiff_t(size));
        EXPECT_NE(DecodeEverything(file), ape::Error::kNone) << size << " bytes";
    }
}

TEST(MalformedInputTest, SeekTableOutsideTheFramesIsRefused) {
    auto file = Vector("mono8-2000.ape");
    // The table starts at 52 + 24 and its entries are 4 bytes each, so the sample must have at
    // least two frames for this to be a seek entry.
    ape::PutLe32(file.data() + 52 + 24 + 4, 0xFFFFFF00u);  // second frame's offset
    EXPECT_EQ(DecodeEverything(file), ape::Error::kBadSeekTable);
}

TEST(MalformedInputTest, FlippedFrameBytesAreDetected) {
    for (const char* name : {"mono8-1000.ape", "mono8-5000.ape", "tiny16-3000.ape"}) {
        const auto original = Vector(name);
        ape::Decoder probe;
        ASSERT_EQ(probe.Open(original), ape::Error::kNone);
        const std::size_t first = std::size_t(probe.Info().FirstFrameOffset());
        // Damage the CRC, the start of the range coder, the middle and the end of the frames.
        for (std::size_t offset :
             {first, first + 8, (first + original.size()) / 2, original.size() - 5}) {
            auto file = original;
            file[offset] ^= 0x5A;
            const ape::Error error = DecodeEverything(file);
            // A flipped byte may break the stream itself or merely yield wrong samples, so either
            // error counts as detection.
            EXPECT_TRUE(error == ape::Error::kCrcMismatch || error == ape::Error::kBadFrame)
                << name << " byte " << offset << ": " << ape::ErrorText(error);
            ape::Decoder decoder;
            // The damage lies past the headers and the seek table, so Open still succeeds, and
            // CheckMd5 must find it without a decode before it.
            ASSERT_EQ(decoder.Open(file), ape::Error::kNone);
            EXPECT_EQ(decoder.CheckMd5(), ape::Error::kMd5Mismatch) << name << " byte " << offset;
        }
    }
}

TEST(MalformedInputTest, RandomGarbageInFramesNeverCrashes) {
    const auto original = Vector("mono8-4000.ape");
    ape::Decoder probe;
    ASSERT_EQ(probe.Open(original), ape::Error::kNone);
    const std::size_t first = std::size_t(probe.Info().FirstFrameOffset());
    // The fixed seed makes each run repeat the same garbage. It carries over from round to round,
    // so the rounds differ.
    std::uint32_t seed = 12345;
    for (int round = 0; round < 20; ++round) {
        auto file = original;
        // Headers and seek table are kept, so that the garbage gets as far as the frame decoder.
        for (std::size_t i = first; i < file.size(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            // The top byte is used because the low bits of such a generator repeat quickly: the
            // lowest one simply alternates.
            file[i] = std::uint8_t(seed >> 24);
        }
        EXPECT_NE(DecodeEverything(file), ape::Error::kNone);
    }
}

}  // namespace
