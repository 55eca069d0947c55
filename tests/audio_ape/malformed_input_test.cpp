// Damaged and unsupported files are refused with an error code, never a crash or a hang.
#include <gtest/gtest.h>

#include <filesystem>

#include "audio/ape/byte_order.h"
#include "audio/ape/decoder.h"
#include "audio_ape/wav_data.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> Vector(const char* name) {
    return ape_test::ReadBytes(fs::path(MURAVEL_APE_REPO_VECTORS) / name);
}

// Opens and decodes everything; the first error met.
ape::Error DecodeEverything(const std::vector<std::uint8_t>& file) {
    ape::Decoder decoder;
    if (const ape::Error error = decoder.Open(file); error != ape::Error::kNone) return error;
    std::vector<std::uint8_t> pcm;
    return decoder.DecodeAll(pcm);
}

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
    for (const HeaderDamage& c : cases) {
        auto file = original;
        if (c.offset == 52 + 4) {
            ape::PutLe32(file.data() + c.offset, c.value);
        } else {
            ape::PutLe16(file.data() + c.offset, c.value);
        }
        EXPECT_EQ(DecodeEverything(file), c.expected) << c.what;
    }
}

TEST(MalformedInputTest, EveryTruncationIsRefused) {
    const auto original = Vector("tiny16-2000.ape");
    for (std::size_t size = 0; size < original.size(); ++size) {
        const std::vector<std::uint8_t> file(original.begin(),
                                             original.begin() + std::ptrdiff_t(size));
        EXPECT_NE(DecodeEverything(file), ape::Error::kNone) << size << " bytes";
    }
}

TEST(MalformedInputTest, SeekTableOutsideTheFramesIsRefused) {
    auto file = Vector("mono8-2000.ape");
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
            EXPECT_TRUE(error == ape::Error::kCrcMismatch || error == ape::Error::kBadFrame)
                << name << " byte " << offset << ": " << ape::ErrorText(error);
            ape::Decoder decoder;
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
    std::uint32_t seed = 12345;
    for (int round = 0; round < 20; ++round) {
        auto file = original;
        for (std::size_t i = first; i < file.size(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            file[i] = std::uint8_t(seed >> 24);
        }
        EXPECT_NE(DecodeEverything(file), ape::Error::kNone);
    }
}

}  // namespace
