// Every reference-encoded vector decodes to exactly the PCM of the WAV it was made from, with each
// frame's CRC and the file's MD5 as stored.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "audio/ape/decoder.h"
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

// Returns void because the ASSERT macros need it; a failed one leaves this function early, so the
// later steps can rely on the earlier ones.
void ExpectDecodesExactly(const fs::path& dir, const Vector& v) {
    const fs::path apePath = dir / (Name(v) + ".ape");
    const fs::path wavPath = dir / (std::string(v.input) + ".wav");
    ASSERT_TRUE(fs::exists(apePath)) << apePath;
    const auto file = ape_test::ReadBytes(apePath);
    // The expected PCM comes from the test's own chunk walk and not from the codec's WAV reader,
    // so an error in that reader cannot hide here.
    const auto expected = ape_test::WavDataChunk(ape_test::ReadBytes(wavPath));
    // Catches a missing WAV too, since an unreadable file gives no bytes and therefore no data
    // chunk.
    ASSERT_FALSE(expected.empty()) << wavPath;

    ape::Decoder decoder;
    ASSERT_EQ(decoder.Open(file), ape::Error::kNone);
    EXPECT_EQ(decoder.Info().level, v.level);
    EXPECT_EQ(decoder.CheckMd5(), ape::Error::kNone);
    std::vector<std::uint8_t> pcm;
    ASSERT_EQ(decoder.DecodeAll(pcm), ape::Error::kNone);
    // Checked ahead of the contents so that a wrong length is told apart from wrong samples.
    ASSERT_EQ(pcm.size(), expected.size());
    EXPECT_TRUE(pcm == expected) << "PCM differs from " << wavPath;
    // The stored header is the WAV's own.
    const auto wav = ape_test::ReadBytes(wavPath);
    const auto header = decoder.WavHeader();
    // std::equal below takes no end for the WAV, so the header must not be longer than the file.
    ASSERT_LE(header.size(), wav.size());
    EXPECT_TRUE(std::equal(header.begin(), header.end(), wav.begin()));
}

class RepoVectorTest : public testing::TestWithParam<Vector> {};

TEST_P(RepoVectorTest, DecodesToInputPcm) {
    ExpectDecodesExactly(MURAVEL_APE_REPO_VECTORS, GetParam());
}

// ParamName joins input and level with an underscore, as in mono16_2000, because test names may
// not contain the hyphen used in the file names.
INSTANTIATE_TEST_SUITE_P(Copied, RepoVectorTest, testing::ValuesIn(Table(kRepoInputs)), ParamName);

class SharedVectorTest : public testing::TestWithParam<Vector> {};

TEST_P(SharedVectorTest, DecodesToInputPcm) {
#ifdef MURAVEL_APE_SHARED_VECTORS
    ExpectDecodesExactly(MURAVEL_APE_SHARED_VECTORS, GetParam());
#else
    // The cases are still listed without the shared vectors and show as skipped instead of
    // vanishing from the results.
    GTEST_SKIP() << "the shared test vectors are not beside the project";
#endif
}

INSTANTIATE_TEST_SUITE_P(All, SharedVectorTest, testing::ValuesIn(Table(kAllInputs)), ParamName);

}  // namespace
