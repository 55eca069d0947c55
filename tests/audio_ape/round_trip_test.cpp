// Generated signals encoded at every level decode back exactly, by our decoder and by FFmpeg's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "audio/ape/decoder.h"
#include "audio/ape/encoder.h"
#include "audio_ape/wav_data.h"
#include "media_fixtures.h"

namespace {

namespace fs = std::filesystem;

// One generated input and how FFmpeg makes and reads it. The rows of kSignals fill the fields by
// position, so a new field belongs after judgedUpTo, whose default lets most rows leave it out.
struct Signal {
    const char* name;
    const char* ffmpegArgs;  // makes the WAV input
    const char* rawFormat;   // FFmpeg's name of the PCM layout, for its decoder
    // FFmpeg 5.1 misdecodes some 24-bit files of the highest level: it judges up to this level.
    int judgedUpTo = 5000;
};

// The 1.5 amplitude of the square wave goes past full scale, so the samples are clipped at both
// ends. A frame of the lower levels holds 73728 blocks: 73727 leaves a single frame one block
// short, and 73729 puts one block alone in a second frame.
const Signal kSignals[] = {
    {"ape_noise_s16.wav",
     "-f lavfi -i anoisesrc=color=white:seed=7:amplitude=1:duration=0.5:sample_rate=44100 -ac 2 "
     "-c:a "
     "pcm_s16le",
     "s16le"},
    {"ape_square_clip_mono.wav",
     "-f lavfi -i aevalsrc=\"1.5*(2*gt(sin(2*PI*440*t)\\,0)-1)\":d=0.3:s=22050 -c:a pcm_s16le",
     "s16le"},
    {"ape_sweep_u8.wav",
     "-f lavfi -i aevalsrc=\"sin(2*PI*(100+4000*t)*t)\":d=0.5:s=22050 -c:a pcm_u8", "u8"},
    {"ape_1_sample.wav",
     "-f lavfi -i anoisesrc=seed=7:amplitude=0.5:d=0.1:sample_rate=44100 -ac 2 -af "
     "atrim=end_sample=1 "
     "-c:a pcm_s16le",
     "s16le"},
    {"ape_silence_mono.wav", "-f lavfi -i anullsrc=r=44100:cl=mono -t 0.2 -c:a pcm_s16le", "s16le"},
    {"ape_sweep_s24.wav",
     "-f lavfi -i aevalsrc=\"0.9*sin(2*PI*(50+8000*t)*t)|0.7*sin(2*PI*(3000-2000*t)*t)\":d=0.5:"
     "s=48000 -c:a pcm_s24le",
     "s24le", 4000},
    {"ape_noise_s24_mono.wav",
     "-f lavfi -i anoisesrc=color=white:seed=7:amplitude=1:duration=0.3:sample_rate=48000 "
     "-c:a pcm_s24le",
     "s24le", 4000},
    // One block less and one block more than a frame of the lower levels.
    {"ape_73727_samples.wav",
     "-f lavfi -i anoisesrc=color=pink:seed=7:amplitude=0.5:d=2:sample_rate=44100 -ac 2 "
     "-af atrim=end_sample=73727 -c:a pcm_s16le",
     "s16le"},
    {"ape_73729_samples.wav",
     "-f lavfi -i anoisesrc=color=pink:seed=7:amplitude=0.5:d=2:sample_rate=44100 -ac 2 "
     "-af atrim=end_sample=73729 -c:a pcm_s16le",
     "s16le"},
};

// The parameter is the compression level, so a failure at one level does not keep the others from
// running.
class RoundTripTest : public testing::TestWithParam<int> {};

TEST_P(RoundTripTest, GeneratedSignalsDecodeExactly) {
    const int level = GetParam();
    for (const Signal& signal : kSignals) {
        SCOPED_TRACE(signal.name);
        const fs::path wavPath = fixtures::Media(signal.name, signal.ffmpegArgs);
        const auto wav = ape_test::ReadBytes(wavPath);
        ape::WavInput input;
        ASSERT_EQ(ape::ParseWav(wav, input), ape::Error::kNone);
        std::vector<std::uint8_t> encoded;
        ASSERT_EQ(ape::Encode(input, level, encoded), ape::Error::kNone);

        ape::Decoder decoder;
        ASSERT_EQ(decoder.Open(encoded), ape::Error::kNone);
        EXPECT_EQ(decoder.CheckMd5(), ape::Error::kNone);
        std::vector<std::uint8_t> pcm;
        ASSERT_EQ(decoder.DecodeAll(pcm), ape::Error::kNone);
        // The four-iterator form compares the lengths too, so a decode that stops early or runs
        // long fails instead of matching as a prefix.
        EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), input.samples.begin(), input.samples.end()));

        // The level is part of the name, as in ape_sweep_u8-3000.ape, which keeps the levels'
        // files apart when their tests run at the same time.
        const fs::path apePath = wavPath.parent_path() /
                                 (wavPath.stem().string() + "-" + std::to_string(level) + ".ape");
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // FFmpeg opens the file.
        std::ofstream(apePath, std::ios::binary)
            .write(reinterpret_cast<const char*>(encoded.data()), std::streamsize(encoded.size()));
        // Decoded into a file: the text pipe of the fixtures' Run is no place for binary data.
        const fs::path rawPath = fs::path(apePath).replace_extension(".raw");
        int status = 0;
        // The raw format has no header, so the output can be compared byte for byte with the
        // samples of the WAV input.
        fixtures::Run(fixtures::Tool("ffmpeg") + " -nostdin -hide_banner -loglevel error -y -i " +
                          fixtures::Quoted(apePath) + " -f " + signal.rawFormat + " " +
                          fixtures::Quoted(rawPath),
                      &status);
        fs::remove(apePath);
        ASSERT_EQ(status, 0);
        const std::vector<std::uint8_t> raw = ape_test::ReadBytes(rawPath);
        fs::remove(rawPath);
        const std::string judged(raw.begin(), raw.end());
        // Above judgedUpTo FFmpeg must still exit with 0; only the comparison of its bytes is
        // skipped. For the 24-bit rows that is level 5000.
        if (level > signal.judgedUpTo) continue;
        EXPECT_TRUE(std::equal(judged.begin(), judged.end(), input.samples.begin(),
                               input.samples.end(),
                               [](char a, std::uint8_t b) { return std::uint8_t(a) == b; }))
            << "FFmpeg decodes it differently";
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, RoundTripTest, testing::Values(1000, 2000, 3000, 4000, 5000),
                         [](const testing::TestParamInfo<int>& level) {
                             // Test names may hold only letters, digits and underscores, hence
                             // Level3000 with no separator.
                             return "Level" + std::to_string(level.param);
                         });

}  // namespace
