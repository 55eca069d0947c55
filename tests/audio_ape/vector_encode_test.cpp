// Encoding each vector's WAV input reproduces the reference encoder's file byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "audio/ape/encoder.h"
#include "audio_ape/vector_table.h"
#include "audio_ape/wav_data.h"

namespace {

namespace fs = std::filesystem;
using ape_test::kAllInputs;
using ape_test::kRepoInputs;
using ape_test::Name;
using ape_test::ParamName;
using ape_test::Table;
using ape_test::Vector;

// Runs the whole path from file bytes through ParseWav to Encode with default options. The
// reference is named after input and level, such as mono16-2000.ape.
void ExpectEncodesIdentically(const fs::path& dir, const Vector& v) {
    const auto wav = ape_test::ReadBytes(dir / (std::string(v.input) + ".wav"));
    const auto reference =
        ape_test::ReadBytes(dir / (std::string(v.input) + "-" + std::to_string(v.level) + ".ape"));
    // An empty result means that the reference could not be read, which would otherwise look like
    // a difference in size.
    ASSERT_FALSE(reference.empty());
    ape::WavInput input;
    ASSERT_EQ(ape::ParseWav(wav, input), ape::Error::kNone);
    std::vector<std::uint8_t> encoded;
    ASSERT_EQ(ape::Encode(input, v.level, encoded), ape::Error::kNone);
    // Equal sizes must be settled first: the loop below checks its index against `encoded` alone
    // while reading both vectors.
    ASSERT_EQ(encoded.size(), reference.size());
    // Counts the matching bytes from the start. If the files first differ at offset 100, the loop
    // stops there and the failure shows 100 against the full size, which points to the part of the
    // format at fault.
    std::size_t same = 0;
    while (same < encoded.size() && encoded[same] == reference[same]) ++same;
    EXPECT_EQ(same, encoded.size()) << "first different byte";
}

class RepoEncodeTest : public testing::TestWithParam<Vector> {};

TEST_P(RepoEncodeTest, ReproducesReferenceFile) {
    ExpectEncodesIdentically(MURAVEL_APE_REPO_VECTORS, GetParam());
}

// Four inputs at five levels, 20 cases, which need nothing beyond the project.
INSTANTIATE_TEST_SUITE_P(Copied, RepoEncodeTest, testing::ValuesIn(Table(kRepoInputs)), ParamName);

class SharedEncodeTest : public testing::TestWithParam<Vector> {};

TEST_P(SharedEncodeTest, ReproducesReferenceFile) {
#ifdef MURAVEL_APE_SHARED_VECTORS
    ExpectEncodesIdentically(MURAVEL_APE_SHARED_VECTORS, GetParam());
#else
    GTEST_SKIP() << "the shared test vectors are not beside the project";
#endif
}

INSTANTIATE_TEST_SUITE_P(All, SharedEncodeTest, testing::ValuesIn(Table(kAllInputs)), ParamName);

TEST(EncoderTest, RefusesLevelsOutsideTheFormat) {
    const auto wav = ape_test::ReadBytes(fs::path(MURAVEL_APE_REPO_VECTORS) / "tiny16.wav");
    ape::WavInput input;
    ASSERT_EQ(ape::ParseWav(wav, input), ape::Error::kNone);
    std::vector<std::uint8_t> out;
    // The values lie below the range, just under the lowest level, between two levels and above
    // the highest. A plain range check from 1000 to 5000 would let 1500 through.
    for (int level : {0, 999, 1500, 6000}) {
        EXPECT_EQ(ape::Encode(input, level, out), ape::Error::kUnsupportedFormat) << level;
    }
}

}  // namespace
