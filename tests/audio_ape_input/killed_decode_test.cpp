// A host killed in the middle of decoding an APE input leaves only its own temporary file, which
// the next conversion sweeps away.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "conversion_road/conversion_fixture.h"
#include "killed_child.h"

namespace {

using namespace conversion_test;

class KilledDecodeTest : public ConversionTest {};

TEST_F(KilledDecodeTest, TheNextConversionSweepsWhatAKilledOneLeft) {
    const fs::path input = fs::path(MURAVEL_APE_REPO_VECTORS) / "mono16-2000.ape";
    const fs::path temporary = m_dir / "tmp";
    const int child =
        fixtures::KilledOnceReady(HELD_DECODE_CHILD, {input.string(), temporary.string()});
    ASSERT_GT(child, 0) << "the decode was not killed in the middle";

    // One file, under the temporary name that tells its dead owner; nothing of the codec's own.
    const std::set<std::string> left = fixtures::FilesIn(temporary);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(std::regex_match(
        *left.begin(), std::regex("ORV" + std::to_string(child) + "-[0-9]+-[0-9A-F]{4}\\.tmp")))
        << *left.begin();

    const fs::path output = Output("decoded.flac");
    ASSERT_EQ(OpenFile(input), S_OK);
    ASSERT_EQ(m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_UNKNOWN, 0, 0, 0, 0), S_OK);
    ASSERT_EQ(m_object->SetOutputAudioFormat(ORV_AUDIO_FORMAT_FLAC, 0, 0, 0), S_OK);
    ASSERT_EQ(Save(output), S_OK);
    const TPollResult result = PollToEnd();
    EXPECT_TRUE(result.ended);
    EXPECT_TRUE(result.codes.empty());
    EXPECT_TRUE(TempDirectoryEmpty());
    const std::vector<nlohmann::json> audio = StreamsOf(Probe(output), "audio");
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_EQ(audio[0]["codec_name"], "flac");
}

}  // namespace
