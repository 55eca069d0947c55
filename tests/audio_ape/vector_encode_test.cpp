// Encoding each vector's WAV input reproduces the reference encoder's file byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "audio/ape/encoder.h"
#include "audio_ape/wav_data.h"

namespace {

namespace fs = std::filesystem;

struct Vector {
    const char* input;
    int level;
};

void ExpectEncodesIdentically(const fs::path& dir, const Vector& v) {
    const auto wav = ape_test::ReadBytes(dir / (std::string(v.input) + ".wav"));
    const auto reference =
        ape_test::ReadBytes(dir / (std::string(v.input) + "-" + std::to_string(v.level) + ".ape"));
    ASSERT_FALSE(reference.empty());
    ape::WavInput input;
    ASSERT_EQ(ape::ParseWav(wav, input), ape::Error::kNone);
    std::vector<std::uint8_t> encoded;
    ASSERT_EQ(ape::Encode(input, v.level, encoded), ape::Error::kNone);
    ASSERT_EQ(encoded.size(), reference.size());
    std::size_t same = 0;
    while (same < encoded.size() && encoded[same] == reference[same]) ++same;
    EXPECT_EQ(same, encoded.size()) << "first different byte";
}

constexpr const char* kAllInputs[] = {"stereo16", "mono16",    "stereo24",
                                      "mono8",    "silence16", "tiny16"};
constexpr const char* kRepoInputs[] = {"mono16", "mono8", "silence16", "tiny16"};
constexpr int kLevels[] = {1000, 2000, 3000, 4000, 5000};

template <std::size_t N>
std::vector<Vector> Table(const char* const (&inputs)[N]) {
    std::vector<Vector> table;
    for (const char* input : inputs)
        for (int level : kLevels) table.push_back({input, level});
    return table;
}

std::string ParamName(const testing::TestParamInfo<Vector>& info) {
    return std::string(info.param.input) + "_" + std::to_string(info.param.level);
}

class RepoEncodeTest : public testing::TestWithParam<Vector> {};

TEST_P(RepoEncodeTest, ReproducesReferenceFile) {
    ExpectEncodesIdentically(MURAVEL_APE_REPO_VECTORS, GetParam());
}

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
    for (int level : {0, 999, 1500, 6000}) {
        EXPECT_EQ(ape::Encode(input, level, out), ape::Error::kUnsupportedFormat) << level;
    }
}

}  // namespace
