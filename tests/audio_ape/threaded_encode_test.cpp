// Encoding frames on several threads gives the single-threaded bytes; progress and stop requests
// of the encoder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "audio/ape/decoder.h"
#include "audio/ape/encoder.h"
#include "audio_ape/vector_table.h"
#include "audio_ape/wav_data.h"
#include "media_fixtures.h"

namespace {

namespace fs = std::filesystem;

// One thread gives the plain sequential case; 8 matches the eight frames of the first signal and
// exceeds the frame counts of the other two.
const unsigned kThreadCounts[] = {1, 2, 3, 8};

std::vector<std::uint8_t> EncodeWith(const ape::WavInput& input, int level, unsigned threads) {
    ape::EncodeOptions options;
    options.threads = threads;
    std::vector<std::uint8_t> out;
    // The check does not end the function, so after a failure the caller's comparison of bytes is
    // still made.
    EXPECT_EQ(ape::Encode(input, level, out, options), ape::Error::kNone) << threads;
    return out;
}

#ifdef MURAVEL_APE_SHARED_VECTORS
const fs::path kVectorDir = MURAVEL_APE_SHARED_VECTORS;
// With the shared vectors this is 6 inputs at 5 levels, 30 cases; with the project's own copies it
// is 4 inputs and 20 cases. Either way the directory and the table must be switched together.
const auto kVectors = ape_test::Table(ape_test::kAllInputs);
#else
const fs::path kVectorDir = MURAVEL_APE_REPO_VECTORS;
const auto kVectors = ape_test::Table(ape_test::kRepoInputs);
#endif

class ThreadedVectorTest : public testing::TestWithParam<ape_test::Vector> {};

TEST_P(ThreadedVectorTest, EveryThreadCountReproducesTheReferenceFile) {
    const ape_test::Vector& v = GetParam();
    const auto wav = ape_test::ReadBytes(kVectorDir / (std::string(v.input) + ".wav"));
    const auto reference = ape_test::ReadBytes(kVectorDir / (ape_test::Name(v) + ".ape"));
    // ReadBytes gives an empty vector for a file it cannot open, so this tells a missing reference
    // from an encoding that differs.
    ASSERT_FALSE(reference.empty());
    ape::WavInput input;
    ASSERT_EQ(ape::ParseWav(wav, input), ape::Error::kNone);
    for (const unsigned threads : kThreadCounts) {
        EXPECT_TRUE(EncodeWith(input, v.level, threads) == reference) << threads << " threads";
    }
}

INSTANTIATE_TEST_SUITE_P(Vectors, ThreadedVectorTest, testing::ValuesIn(kVectors),
                         ape_test::ParamName);

// Generated inputs of several frames with a short final one.
struct Signal {
    const char* name;
    const char* ffmpegArgs;
    int level;
    std::uint32_t frames;
};

// Each source runs a little longer than needed and is trimmed to an exact block count, since the
// length of the last frame matters. In the first signal, frame two spans about 1.67 s to 3.34 s,
// inside the silence from 1.6 s to 3.5 s. The backslashes keep the filter parser from taking the
// commas inside if() as separators between filters.
const Signal kSignals[] = {
    // Seven whole frames and 1001 blocks; the right channel is silent through the second frame.
    {"ape_threads_stereo16.wav",
     "-f lavfi -i "
     "aevalsrc=\"0.5*sin(2*PI*440*t)+0.2*sin(2*PI*3*t)*sin(2*PI*1250*t)|"
     "if(between(t\\,1.6\\,3.5)\\,0\\,0.4*sin(2*PI*(200+50*t)*t))\":s=44100:d=12 "
     "-af atrim=end_sample=517097 -c:a pcm_s16le",
     1000, 8},
    // One whole frame and 1001 blocks at 24 bits, stereo, at the level where two threads share
    // each stereo frame; the rate only keeps the file small.
    {"ape_threads_stereo24_insane.wav",
     "-f lavfi -i "
     "aevalsrc=\"0.4*sin(2*PI*(300+20*t)*t)|0.3*sin(2*PI*523*t)*(0.5+0.5*sin(2*PI*0.7*t))\":"
     "s=8000:d=148 -f lavfi -i anoisesrc=color=pink:seed=5:amplitude=0.1:sample_rate=8000:d=148 "
     "-filter_complex \"[1:a]pan=stereo|c0=c0|c1=c0[n];[0:a][n]amix=inputs=2:normalize=0,"
     "atrim=end_sample=1180649\" -c:a pcm_s24le",
     5000, 2},
    // Three whole frames and 5 blocks of pink noise at 24 bits, mono.
    {"ape_threads_mono24.wav",
     "-f lavfi -i anoisesrc=color=pink:amplitude=0.7:d=6:sample_rate=44100 "
     "-af atrim=end_sample=221189 -c:a pcm_s24le",
     3000, 4},
};

class ThreadedSignalTest : public testing::Test {
  protected:
    // Replaces both members, so one test can go through several signals. The file's bytes stay in
    // wav_ for as long as input_ is in use.
    void Load(const Signal& signal) {
        wav_ = ape_test::ReadBytes(fixtures::Media(signal.name, signal.ffmpegArgs));
        ASSERT_EQ(ape::ParseWav(wav_, input_), ape::Error::kNone);
    }
    std::vector<std::uint8_t> wav_;
    ape::WavInput input_;
};

TEST_F(ThreadedSignalTest, EveryThreadCountWritesTheSameDecodableFile) {
    for (const Signal& signal : kSignals) {
        SCOPED_TRACE(signal.name);
        Load(signal);
        // The single-threaded file is the yardstick. It is first shown to decode back to the
        // input, so equality with it is enough for the other thread counts.
        const auto single = EncodeWith(input_, signal.level, 1);
        ape::Decoder decoder;
        ASSERT_EQ(decoder.Open(single), ape::Error::kNone);
        EXPECT_EQ(decoder.Info().totalFrames, signal.frames);
        EXPECT_EQ(decoder.CheckMd5(), ape::Error::kNone);
        std::vector<std::uint8_t> pcm;
        ASSERT_EQ(decoder.DecodeAll(pcm), ape::Error::kNone);
        // This form of std::equal takes both ends, so a decoded length that differs from the input
        // also fails.
        EXPECT_TRUE(
            std::equal(pcm.begin(), pcm.end(), input_.samples.begin(), input_.samples.end()));
        for (const unsigned threads : {2u, 3u, 8u, 0u}) {
            EXPECT_TRUE(EncodeWith(input_, signal.level, threads) == single)
                << threads << " threads";
        }
    }
}

TEST_F(ThreadedSignalTest, ProgressCountsEachFrameOnTheCallingThread) {
    const Signal& signal = kSignals[0];
    Load(signal);
    const std::vector<std::uint8_t> plain = EncodeWith(input_, signal.level, 1);
    for (const unsigned threads : kThreadCounts) {
        SCOPED_TRACE(threads);
        std::vector<std::uint32_t> done;
        // `elsewhere` and `done` are written without a lock, which relies on the very thing being
        // tested: that the hook runs on the thread that called Encode.
        bool elsewhere = false;
        const std::thread::id caller = std::this_thread::get_id();
        ape::EncodeOptions options;
        options.threads = threads;
        options.progress = [&](std::uint32_t frames, std::uint32_t total) {
            EXPECT_EQ(total, signal.frames);
            // The flag stays set once any report has come from another thread.
            elsewhere |= std::this_thread::get_id() != caller;
            done.push_back(frames);
            return false;
        };
        std::vector<std::uint8_t> out;
        ASSERT_EQ(ape::Encode(input_, signal.level, out, options), ape::Error::kNone);
        EXPECT_TRUE(out == plain);
        ASSERT_EQ(done.size(), signal.frames);
        // The reports must be 1, 2, 3 and so on without gaps or repeats, even if worker threads
        // finish their frames out of order.
        for (std::uint32_t i = 0; i < signal.frames; ++i) EXPECT_EQ(done[i], i + 1);
        EXPECT_FALSE(elsewhere);
    }
}

TEST_F(ThreadedSignalTest, AStopFromTheProgressHookCancelsAndLeavesNoOutput) {
    const Signal& signal = kSignals[0];
    Load(signal);
    for (const unsigned threads : kThreadCounts) {
        // The stops fall on the first frame, in the middle and on the last. A stop at the last
        // frame still cancels, although no frames are left to encode.
        for (const std::uint32_t stopAt : {1u, 4u, signal.frames}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, stop at " + std::to_string(stopAt));
            std::uint32_t calls = 0;
            ape::EncodeOptions options;
            options.threads = threads;
            options.progress = [&](std::uint32_t frames, std::uint32_t) {
                ++calls;
                return frames == stopAt;
            };
            std::vector<std::uint8_t> out(10, 0xAA);  // whatever was there before goes
            EXPECT_EQ(ape::Encode(input_, signal.level, out, options), ape::Error::kCancelled);
            EXPECT_TRUE(out.empty());
            // Since the counts rise by one from 1, a stop at frame 4 means four calls; a fifth
            // would show that reports went on after the stop.
            EXPECT_EQ(calls, stopAt);
        }
    }
}

}  // namespace
