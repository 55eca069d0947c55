// A host killed in the middle of an APE compression leaves only files that the next conversion
// to the same output sweeps away.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "conversion_road/conversion_fixture.h"
#include "killed_child.h"

namespace {

using namespace conversion_test;

class KilledCompressionTest : public ConversionTest {};

TEST_F(KilledCompressionTest, TheNextConversionSweepsWhatAKilledOneLeft) {
    const fs::path input = fixtures::Media(
        "killed_compression_20s.wav",
        "-f lavfi -i anoisesrc=color=pink:seed=11:sample_rate=44100:amplitude=0.3:duration=20 "
        "-ac 2 -c:a pcm_s16le");
    const fs::path output = Output("killed.ape");
    const int child =
        fixtures::KilledOnceReady(HELD_COMPRESSION_CHILD, {input.string(), output.string()});
    ASSERT_GT(child, 0) << "the compression was not killed in the middle";

    // One file, under the staged name that tells its dead owner; nothing of the codec's own.
    const std::set<std::string> left = fixtures::FilesIn(m_dir);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(
        std::regex_match(*left.begin(), std::regex("\\.killed\\.part-" + std::to_string(child) +
                                                   "-[0-9]+-[0-9A-F]{4}\\.tmp\\.ape")))
        << *left.begin();

    ASSERT_EQ(OpenFile(input), S_OK);
    ASSERT_EQ(m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_UNKNOWN, 0, 0, 0, 0), S_OK);
    ASSERT_EQ(m_object->SetOutputAudioFormat(ORV_AUDIO_FORMAT_APE, 2000, 0, 0), S_OK);
    ASSERT_EQ(Save(output), S_OK);
    const TPollResult result = PollToEnd();
    EXPECT_TRUE(result.ended);
    EXPECT_TRUE(result.codes.empty());
    EXPECT_EQ(fixtures::FilesIn(m_dir), std::set<std::string>{"killed.ape"});
    const std::vector<nlohmann::json> audio = StreamsOf(Probe(output), "audio");
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_EQ(audio[0]["codec_name"], "ape");
}

}  // namespace
