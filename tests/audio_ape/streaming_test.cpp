// Files several frames long at the insane level, compressed and decompressed a frame at a time:
// the bytes of the in-memory encoder and of the reference encoder on every thread count, the WAV
// given back exactly, and stops and failures that leave no output and keep what was there.
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <signal.h>
#include <sys/resource.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "audio/ape/decoder.h"
#include "audio/ape/encoder.h"
#include "audio/ape/sdk_functions.h"
#include "audio_ape/wav_data.h"
#include "media_fixtures.h"
#include "platform/path_text.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLevel = 5000;
constexpr std::uint32_t kFrames = 3;  // two whole frames of 1,179,648 blocks and 639,504 more

// 68 s of 44.1 kHz 16-bit stereo: chords with tremolo and vibrato over pink noise.
fs::path LongWav() {
    // The data comes to 68 × 44,100 = 2,998,800 blocks of 4 bytes, or 11,995,200 bytes. The tones
    // peak at 0.35 + 0.2 = 0.55 on the left and 0.3 + 0.2 = 0.5 on the right, which leaves room
    // below full scale for noise of amplitude 0.05. The noise source is mono and is copied to both
    // channels; its fixed seed makes it repeatable.
    return fixtures::Media(
        "ape_stream_68s_stereo16.wav",
        "-f lavfi -i "
        "aevalsrc=\"0.35*sin(2*PI*220*t)*(0.6+0.4*sin(2*PI*0.5*t))+0.2*sin(2*PI*277.2*t+2*sin(2*PI*"
        "5*t))|0.3*sin(2*PI*329.6*t+0.3)+0.2*sin(2*PI*369.9*t)*(0.5+0.5*sin(2*PI*0.25*t))\":s="
        "44100:"
        "d=68 -f lavfi -i anoisesrc=color=pink:seed=3:amplitude=0.05:sample_rate=44100:duration=68 "
        "-filter_complex \"[1:a]pan=stereo|c0=c0|c1=c0[n];[0:a][n]amix=inputs=2:normalize=0\" "
        "-c:a pcm_s16le");
}

void WriteText(const fs::path& path, const std::string& text) {
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before the next call opens it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string ReadText(const fs::path& path) {
    const auto bytes = ape_test::ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Each test starts from an empty directory, so comparing Names() with an exact set also catches
// temporary files that a run leaves behind. The source WAV has to stay outside dir_, or it would
// turn up in those sets.
class StreamingTest : public testing::Test {
  protected:
    void SetUp() override {
        // Other builds on the machine run the same tests: a directory of this run's own.
        dir_ = fs::temp_directory_path() /
               ("muravel_stream_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
        wav_ = LongWav();
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path Path(const std::string& name) const { return dir_ / name; }
    // The names in the directory: what a run left behind.
    std::set<std::string> Names() const {
        std::set<std::string> names;
        // The iterator does not descend into subdirectories and has no defined order; the set
        // gives the names a fixed one for comparison.
        for (const auto& entry : fs::directory_iterator(dir_))
            names.insert(entry.path().filename().string());
        return names;
    }
    // EXPECT is used here because a failing ASSERT returns without a value, which does not compile
    // in a function that returns one. After a failure the caller still gets whatever `out` holds.
    std::vector<std::uint8_t> EncodeInMemory() const {
        const auto wav = ape_test::ReadBytes(wav_);
        ape::WavInput input;
        EXPECT_EQ(ape::ParseWav(wav, input), ape::Error::kNone);
        std::vector<std::uint8_t> out;
        EXPECT_EQ(ape::Encode(input, kLevel, out), ape::Error::kNone);
        return out;
    }

    fs::path dir_;
    fs::path wav_;
};

TEST_F(StreamingTest, FilesEncodeAsInMemoryOnEveryThreadCountAndDecodeExactly) {
    const std::vector<std::uint8_t> memory = EncodeInMemory();  // on every hardware thread
    ape::Decoder probe;
    ASSERT_EQ(probe.Open(memory), ape::Error::kNone);
    // The later checks count on three frames: the reports 1, 2, 3 here and the stops after the
    // second frame in the other test. A change to the signal's length or to the level has to keep
    // this true.
    ASSERT_EQ(probe.Info().totalFrames, kFrames);
    for (const unsigned threads : {1u, 3u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        ape::EncodeOptions options;
        options.threads = threads;
        std::vector<std::uint32_t> reports;
        // The hook's result says whether to stop: false lets the encoding go on, true cancels it.
        options.progress = [&](std::uint32_t done, std::uint32_t total) {
            EXPECT_EQ(total, kFrames);
            reports.push_back(done);
            return false;
        };
        // Both passes use the same name, so the second one also covers replacing an existing file.
        // What is verified and decompressed after the loop is the file from three threads.
        const fs::path ape = Path("out.ape");
        ASSERT_EQ(ape::CompressFile(platform::PathUtf8(wav_).c_str(),
                                    platform::PathUtf8(ape).c_str(), kLevel, options),
                  ape::Error::kNone);
        // Comparing with the in-memory bytes on each pass ties one thread, three threads and the
        // in-memory encoder to a single result.
        EXPECT_TRUE(ape_test::ReadBytes(ape) == memory);
        EXPECT_EQ(reports, (std::vector<std::uint32_t>{1, 2, 3}));
    }
    EXPECT_EQ(ape::VerifyFile(platform::PathUtf8(Path("out.ape")).c_str()), ape::Error::kNone);
    ASSERT_EQ(ape::DecompressFile(platform::PathUtf8(Path("out.ape")).c_str(),
                                  platform::PathUtf8(Path("back.wav")).c_str()),
              ape::Error::kNone);
    EXPECT_TRUE(ape_test::ReadBytes(Path("back.wav")) == ape_test::ReadBytes(wav_));
    EXPECT_EQ(Names(), (std::set<std::string>{"out.ape", "back.wav"}));
}

#ifndef _WIN32
// The reference encoder is a Linux program.
TEST_F(StreamingTest, FilesEncodeAsTheReferenceEncoderDoes) {
#ifdef MURAVEL_APE_REFERENCE_ENCODER
    const std::string command = fixtures::Quoted(MURAVEL_APE_REFERENCE_ENCODER) + " " +
                                fixtures::Quoted(wav_) + " " + fixtures::Quoted(Path("ref.ape")) +
                                " -c" + std::to_string(kLevel);
    // Starting from -1 makes the check below fail if no exit status is stored.
    int status = -1;
    fixtures::Run(command + " 2>&1", &status);
    ASSERT_EQ(status, 0) << command;
    // No options are passed, so this compares the encoder's default threading with the reference
    // file.
    ASSERT_EQ(ape::CompressFile(platform::PathUtf8(wav_).c_str(),
                                platform::PathUtf8(Path("out.ape")).c_str(), kLevel),
              ape::Error::kNone);
    EXPECT_TRUE(ape_test::ReadBytes(Path("out.ape")) == ape_test::ReadBytes(Path("ref.ape")));
#else
    GTEST_SKIP() << "the reference encoder is not beside the project";
#endif
}
#endif

// The SDK's callback is a plain function pointer that receives one int, so it cannot capture
// anything. The flag to raise and the count of reports reach it through these globals, and both
// must be set before each run.
int* g_kill = nullptr;
int g_reports = 0;

// A progress callback, in the SDK's calling convention, that raises the kill flag at the third
// report.
void MURAVEL_APE_CALL RaiseKillAtThirdReport(int) {
    // The count goes on rising after the third call, so a report that comes after the stop shows
    // up in the test's check for exactly 3.
    if (++g_reports == 3) *g_kill = 1;
}

TEST_F(StreamingTest, AStopMidwayLeavesNoOutputAndKeepsWhatWasThere) {
    for (const unsigned threads : {1u, 3u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        // The placeholder text stands for a user's earlier file. Finding it unchanged afterwards
        // shows that the output's name was not touched before the encoding had succeeded.
        WriteText(Path("out.ape"), "kept");
        ape::EncodeOptions options;
        options.threads = threads;
        std::uint32_t reports = 0;
        options.progress = [&](std::uint32_t done, std::uint32_t) {
            ++reports;
            // True for the second of three frames, so the stop falls while a frame is still
            // outstanding.
            return done == 2;
        };
        EXPECT_EQ(ape::CompressFile(platform::PathUtf8(wav_).c_str(),
                                    platform::PathUtf8(Path("out.ape")).c_str(), kLevel, options),
                  ape::Error::kCancelled);
        // Exactly two calls means that no report follows the one that asked to stop, even when
        // three threads share the three frames.
        EXPECT_EQ(reports, 2u);
        EXPECT_EQ(ReadText(Path("out.ape")), "kept");
        EXPECT_EQ(Names(), std::set<std::string>{"out.ape"});
    }
    // The SDK's kill flag, raised after the second frame's report (the first report is 0).
    ASSERT_EQ(ape::CompressFile(platform::PathUtf8(wav_).c_str(),
                                platform::PathUtf8(Path("whole.ape")).c_str(), kLevel),
              ape::Error::kNone);
    // One SDK call to be stopped. `run` gets the address of the kill flag to pass on, and `output`
    // names the file that the call would have written.
    struct Operation {
        const char* name;
        std::function<int(int* kill)> run;
        const char* output;
    };
    const ApeProgressCallback raise = RaiseKillAtThirdReport;
    // The unqualified CompressFile and DecompressFile are the SDK's functions, which return int
    // codes and take a callback and a kill flag; those in namespace ape return ape::Error and take
    // options instead.
    const Operation operations[] = {
        {"compress",
         [&](int* kill) {
             return CompressFile(platform::PathUtf8(wav_).c_str(),
                                 platform::PathUtf8(Path("out.ape")).c_str(), kLevel, nullptr,
                                 raise, kill);
         },
         "out.ape"},
        {"decompress",
         [&](int* kill) {
             return DecompressFile(platform::PathUtf8(Path("whole.ape")).c_str(),
                                   platform::PathUtf8(Path("out.wav")).c_str(), nullptr, raise,
                                   kill);
         },
         "out.wav"},
    };
    for (const Operation& operation : operations) {
        SCOPED_TRACE(operation.name);
        WriteText(Path(operation.output), "kept");
        int kill = 0;
        // The flag lives in this pass of the loop, so the global pointer has to be set again each
        // time before the operation runs. The count is cleared as well, or the second operation
        // would start from 3 and the flag would not be raised.
        g_kill = &kill;
        g_reports = 0;
        EXPECT_EQ(operation.run(&kill), kApeErrorUserStoppedProcessing);
        EXPECT_EQ(g_reports, 3);
        EXPECT_EQ(ReadText(Path(operation.output)), "kept");
        EXPECT_EQ(Names(), (std::set<std::string>{"whole.ape", operation.output}));
        // Removing the output lets the next operation expect just whole.ape and its own file. The
        // out.ape left by the loop above is reused by the first operation and goes here too.
        fs::remove(Path(operation.output));
    }
}

// The first `bytes` bytes of `from`, written to `to`.
void WriteStart(const fs::path& from, const fs::path& to, std::size_t bytes) {
    // resize drops the tail when `bytes` is below the file's size; a larger value would pad the
    // copy with zeros, so callers pass less than the whole.
    auto data = ape_test::ReadBytes(from);
    data.resize(bytes);
    std::ofstream(to, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

TEST_F(StreamingTest, ATruncatedInputIsRefusedAndLeavesNoOutput) {
    ASSERT_EQ(ape::CompressFile(platform::PathUtf8(wav_).c_str(),
                                platform::PathUtf8(Path("whole.ape")).c_str(), kLevel),
              ape::Error::kNone);
    // Cut in the second frame: the WAV's data chunk, and the APE file's frames, say more.
    WriteStart(wav_, Path("cut.wav"), 44 + 1'500'000 * 4);
    // Half of the compressed file keeps its start and loses later frame data, so decoding has to
    // notice the missing part instead of writing a shorter WAV.
    WriteStart(Path("whole.ape"), Path("cut.ape"),
               std::size_t(fs::file_size(Path("whole.ape")) / 2));
    WriteText(Path("out.ape"), "kept");
    WriteText(Path("out.wav"), "kept");
    EXPECT_EQ(ape::CompressFile(platform::PathUtf8(Path("cut.wav")).c_str(),
                                platform::PathUtf8(Path("out.ape")).c_str(), kLevel),
              ape::Error::kBadWav);
    // The same damage seen through the SDK: the codec's kBadWav, and kTruncated further down, both
    // come out as kApeErrorInvalidInputFile.
    EXPECT_EQ(CompressFile(platform::PathUtf8(Path("cut.wav")).c_str(),
                           platform::PathUtf8(Path("out.ape")).c_str(), kLevel, nullptr, nullptr,
                           nullptr),
              kApeErrorInvalidInputFile);
    EXPECT_EQ(ape::DecompressFile(platform::PathUtf8(Path("cut.ape")).c_str(),
                                  platform::PathUtf8(Path("out.wav")).c_str()),
              ape::Error::kTruncated);
    EXPECT_EQ(
        DecompressFile(platform::PathUtf8(Path("cut.ape")).c_str(),
                       platform::PathUtf8(Path("out.wav")).c_str(), nullptr, nullptr, nullptr),
        kApeErrorInvalidInputFile);
    // Each output was the target of two failed calls, one from the codec and one from the SDK, so
    // a single look at the end covers both.
    EXPECT_EQ(ReadText(Path("out.ape")), "kept");
    EXPECT_EQ(ReadText(Path("out.wav")), "kept");
    EXPECT_EQ(Names(),
              (std::set<std::string>{"whole.ape", "cut.wav", "cut.ape", "out.ape", "out.wav"}));
}

#if !defined(_WIN32)
// POSIX only: the limit on a process's file size stands in for a full disk.
// In a child process whose files cannot grow past 1 MB, as on a full disk: ends with 0 when
// `work` returns `expected`, and tells what it returned otherwise.
[[noreturn]] void ExpectWithSmallFileLimit(const std::function<int()>& work, int expected) {
    // Both the soft and the hard limit are 1,048,576 bytes. They hold for the rest of the process,
    // which is why this must run in a child and must not return to the test.
    const rlimit limit{1 << 20, 1 << 20};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) std::exit(2);
    signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the process
    const int result = work();
    if (result != expected) std::fprintf(stderr, "returned %d\n", result);
    // The codes tell the failures apart: 1 for an unexpected result, 2 when the limit could not be
    // set.
    std::exit(result == expected ? 0 : 1);
}

TEST_F(StreamingTest, AWriteThatFailsGivesTheWriteErrorAndKeepsWhatWasThere) {
    ASSERT_EQ(ape::CompressFile(platform::PathUtf8(wav_).c_str(),
                                platform::PathUtf8(Path("whole.ape")).c_str(), kLevel),
              ape::Error::kNone);
    // Compression meets the limit only if its result is larger than 1 MB. The WAV that
    // decompression writes, with nearly 12 MB of samples, is far above it.
    ASSERT_GT(fs::file_size(Path("whole.ape")), 1u << 20);
    // One call that must fail to write. `run` returns int so that SDK codes and ape::Error values,
    // cast to int, can share the table, each with its own expected code.
    struct Case {
        const char* name;
        std::function<int()> run;
        const char* output;
        int expected;
    };
    const Case cases[] = {
        {"sdk compress",
         [&] {
             return CompressFile(platform::PathUtf8(wav_).c_str(),
                                 platform::PathUtf8(Path("out.ape")).c_str(), kLevel, nullptr,
                                 nullptr, nullptr);
         },
         "out.ape", kApeErrorIoWrite},
        {"sdk decompress",
         [&] {
             return DecompressFile(platform::PathUtf8(Path("whole.ape")).c_str(),
                                   platform::PathUtf8(Path("out.wav")).c_str(), nullptr, nullptr,
                                   nullptr);
         },
         "out.wav", kApeErrorIoWrite},
        {"codec compress",
         [&] {
             return int(ape::CompressFile(platform::PathUtf8(wav_).c_str(),
                                          platform::PathUtf8(Path("out.ape")).c_str(), kLevel));
         },
         "out.ape", int(ape::Error::kWriteFailed)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(Path(c.output), "kept");
        // The statement runs in a child process, so the file limit does not reach the checks that
        // follow. Those checks still see what the child did to the directory, and the empty
        // pattern accepts any text on stderr.
        EXPECT_EXIT(ExpectWithSmallFileLimit(c.run, c.expected), testing::ExitedWithCode(0), "");
        EXPECT_EQ(ReadText(Path(c.output)), "kept");
        EXPECT_EQ(Names(), (std::set<std::string>{"whole.ape", c.output}));
        fs::remove(Path(c.output));
    }
}
#endif

}  // namespace
