// Our encoder writes the reference encoder's bytes, at every bit depth and level, on signals that
// take the frame flags' paths at 16 bits (silent channels, equal channels, silence with a click,
// a single sample, a flag ruled out late in the frame), and our decoder restores every one exactly.
// Runs where the reference encoder is beside the project.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "audio/ape/decoder.h"
#include "audio/ape/encoder.h"
#include "audio_ape/wav_data.h"
#include "media_fixtures.h"
#include "platform/path_text.h"

namespace {

namespace fs = std::filesystem;

struct TShape {
    const char* name;
    const char* source;  // the lavfi source and its options
};

// 0.3 s at 44.1 kHz unless the shape trims it.
const TShape kShapes[] = {
    {"left_only", "aevalsrc=\"0.6*sin(2*PI*440*t)|0\":d=0.3:s=44100"},
    {"right_only", "aevalsrc=\"0|0.6*sin(2*PI*330*t)\":d=0.3:s=44100"},
    {"equal_channels", "aevalsrc=\"0.6*sin(2*PI*440*t)|0.6*sin(2*PI*440*t)\":d=0.3:s=44100"},
    {"silence_click",
     "aevalsrc=\"if(eq(n\\,5000)\\,0.9\\,0)|if(eq(n\\,5000)\\,0.9\\,0)\":d=0.3:s=44100"},
    {"silence_stereo", "aevalsrc=\"0|0\":d=0.3:s=44100"},
    {"silence_mono", "aevalsrc=\"0\":d=0.3:s=44100"},
    {"one_sample_right_zero", "aevalsrc=\"0.5|0\":d=0.1:s=44100,atrim=end_sample=1"},
    // A flag ruled out only late in the frame, pieces after its start.
    {"equal_but_one_late_sample",
     "aevalsrc=\"0.6*sin(2*PI*440*t)|0.6*sin(2*PI*440*t)+if(eq(n\\,12000)\\,0.1\\,0)\":d=0.3:s="
     "44100"},
    {"right_silent_but_one_late_sample",
     "aevalsrc=\"0.6*sin(2*PI*440*t)|if(eq(n\\,12000)\\,0.5\\,0)\":d=0.3:s=44100"},
    {"noise_mono", "anoisesrc=color=pink:seed=3:amplitude=0.7:d=0.3:sample_rate=44100"},
    // One block past a frame of the lower levels.
    {"noise_73729",
     "anoisesrc=color=pink:seed=5:amplitude=0.7:d=2:sample_rate=44100,"
     "atrim=end_sample=73729,aformat=channel_layouts=stereo"},
};

struct TDepth {
    const char* name;
    const char* codec;
};

void PrintTo(const TDepth& depth, std::ostream* out) { *out << depth.name; }

const TDepth kDepths[] = {{"u8", "pcm_u8"}, {"s16", "pcm_s16le"}, {"s24", "pcm_s24le"}};

fs::path ReferenceEncoder() {
#ifdef MURAVEL_APE_REFERENCE_ENCODER
    return MURAVEL_APE_REFERENCE_ENCODER;
#else
    return {};
#endif
}

class ReferenceIdentityTest : public testing::TestWithParam<TDepth> {};

TEST_P(ReferenceIdentityTest, EveryShapeAndLevelIsByteIdenticalAndDecodesExactly) {
    const fs::path reference = ReferenceEncoder();
    if (reference.empty() || !fs::exists(reference))
        GTEST_SKIP() << "the reference encoder is not beside the project";
    const TDepth& depth = GetParam();
    for (const TShape& shape : kShapes) {
        const std::string name = std::string("ape_ref_") + shape.name + "_" + depth.name + ".wav";
        SCOPED_TRACE(name);
        const fs::path wav = fixtures::Media(
            name, std::string("-f lavfi -i ") + shape.source + " -c:a " + depth.codec);
        const auto samples = ape_test::WavDataChunk(ape_test::ReadBytes(wav));
        for (int level = 1000; level <= 5000; level += 1000) {
            SCOPED_TRACE(level);
            const fs::path ours = wav.parent_path() / (wav.stem().string() + "-ours.ape");
            const fs::path theirs = wav.parent_path() / (wav.stem().string() + "-ref.ape");
            const fs::path decoded = wav.parent_path() / (wav.stem().string() + "-back.wav");
            ASSERT_EQ(ape::CompressFile(platform::PathUtf8(wav).c_str(),
                                        platform::PathUtf8(ours).c_str(), level),
                      ape::Error::kNone);
            int status = 0;
            fixtures::Run(fixtures::Quoted(reference) + " " + fixtures::Quoted(wav) + " " +
                              fixtures::Quoted(theirs) + " -c" + std::to_string(level) +
                              " >/dev/null 2>&1",
                          &status);
            ASSERT_EQ(status, 0);
            EXPECT_EQ(ape_test::ReadBytes(ours), ape_test::ReadBytes(theirs));
            ASSERT_EQ(ape::DecompressFile(platform::PathUtf8(ours).c_str(),
                                          platform::PathUtf8(decoded).c_str()),
                      ape::Error::kNone);
            EXPECT_EQ(ape_test::WavDataChunk(ape_test::ReadBytes(decoded)), samples);
            fs::remove(ours);
            fs::remove(theirs);
            fs::remove(decoded);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, ReferenceIdentityTest, testing::ValuesIn(kDepths),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
