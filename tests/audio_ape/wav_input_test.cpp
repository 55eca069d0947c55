// The WAV reader takes plain and extensible PCM and refuses malformed or unsupported headers.
#include "audio/ape/wav_input.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "audio/ape/byte_order.h"
#include "audio_ape/wav_data.h"
#include "media_fixtures.h"

namespace {

namespace fs = std::filesystem;

// A stereo 16-bit file with a plain 44-byte header and nothing after its samples; the fixed
// offsets in the tests below depend on that layout.
std::vector<std::uint8_t> PlainWav() {
    return ape_test::ReadBytes(fs::path(MURAVEL_APE_REPO_VECTORS) / "tiny16.wav");
}

TEST(WavInputTest, SplitsPlainPcmIntoHeaderSamplesAndTrailer) {
    auto wav = PlainWav();
    const std::size_t samples = wav.size() - 44;
    // An empty LIST chunk, 8 bytes of name and size, becomes the trailer. The RIFF size is left as
    // it was, so the reader has to accept bytes beyond it.
    wav.insert(wav.end(), {'L', 'I', 'S', 'T', 0, 0, 0, 0});
    ape::WavInput input;
    ASSERT_EQ(ape::ParseWav(wav, input), ape::Error::kNone);
    EXPECT_EQ(input.channels, 2);
    EXPECT_EQ(input.bitsPerSample, 16);
    EXPECT_EQ(input.sampleRate, 44100u);
    EXPECT_EQ(input.header.size(), 44u);
    EXPECT_EQ(input.samples.size(), samples);
    EXPECT_EQ(input.trailer.size(), 8u);
}

TEST(WavInputTest, AcceptsExtensiblePcm) {
    // The converter tool writes 24-bit PCM with a WAVE_FORMAT_EXTENSIBLE header.
    const auto wav = ape_test::ReadBytes(fixtures::Media(
        "ape_extensible_s24.wav",
        "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=0.1 -ac 2 -c:a pcm_s24le"));
    ASSERT_GE(wav.size(), 22u);
    // With a plain header the test would pass without touching the extensible branch, so the tag
    // is checked first.
    ASSERT_EQ(ape::Le16(wav.data() + 20), 0xFFFE) << "not an extensible header";
    ape::WavInput input;
    ASSERT_EQ(ape::ParseWav(wav, input), ape::Error::kNone);
    EXPECT_EQ(input.channels, 2);
    EXPECT_EQ(input.bitsPerSample, 24);
    // 0.1 s at 44,100 Hz is 4,410 blocks of two channels with 3 bytes each, 26,460 bytes.
    EXPECT_EQ(input.samples.size(), 4410u * 2 * 3);
    EXPECT_EQ(input.header.size() + input.samples.size() + input.trailer.size(), wav.size());
}

// One overwrite in the header: `wide` selects a 32-bit little-endian value, otherwise 16 bits are
// written.
struct Damage {
    const char* what;
    std::size_t offset;
    std::uint32_t value;
    bool wide;
};

TEST(WavInputTest, RefusesMalformedAndUnsupportedHeaders) {
    // Flipping the lowest bit turns the R of RIFF into S. The block align of 3 contradicts two
    // channels of 2 bytes, which need 4.
    const Damage cases[] = {
        {"not RIFF", 0, 0x46464952 ^ 1, true},
        {"not WAVE", 8, 0, true},
        {"IEEE float tag", 20, 3, false},
        {"A-law tag", 20, 6, false},
        {"extensible without its extension", 20, 0xFFFE, false},
        {"three channels", 22, 3, false},
        {"12 bits", 34, 12, false},
        {"block align mismatch", 32, 3, false},
        {"data larger than the file", 40, 0x7FFFFFF0, true},
        {"fmt chunk larger than the file", 16, 0x7FFFFFF0, true},
    };
    const auto original = PlainWav();
    for (const Damage& d : cases) {
        // A fresh copy for each case keeps the damage to a single field.
        auto wav = original;
        if (d.wide) {
            ape::PutLe32(wav.data() + d.offset, d.value);
        } else {
            ape::PutLe16(wav.data() + d.offset, std::uint16_t(d.value));
        }
        ape::WavInput input;
        EXPECT_EQ(ape::ParseWav(wav, input), ape::Error::kBadWav) << d.what;
    }
    // The cuts leave nothing, one byte less than the RIFF header, a fmt chunk without its body, a
    // complete fmt chunk with no data chunk, and a data chunk header one byte short.
    for (std::size_t size : {0, 11, 20, 36, 43}) {
        const std::vector<std::uint8_t> wav(original.begin(),
                                            original.begin() + std::ptrdiff_t(size));
        ape::WavInput input;
        EXPECT_EQ(ape::ParseWav(wav, input), ape::Error::kBadWav) << "truncated to " << size;
    }
}

}  // namespace
