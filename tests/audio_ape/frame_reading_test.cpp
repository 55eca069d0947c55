// How the encoder reads its input: a source that reads anywhere is read by the workers a piece at
// a time, never a whole frame at once, and a source read only in turn is read a frame at a time;
// either way on any thread count the bytes are those of the in-memory encode. And the file source
// reads anywhere, from several threads, without losing its place for reads in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "audio/ape/byte_stream.h"
#include "audio/ape/encoder.h"
#include "audio/ape/file_io.h"
#include "audio/ape/wav_input.h"
#include "audio_ape/wav_data.h"
#include "media_fixtures.h"
#include "platform/path_text.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLevel = 3000;                    // frames of 73,728 blocks
constexpr std::size_t kFrameBytes = 73728 * 4;  // one frame of 16-bit stereo
constexpr std::size_t kLongestPieceRead = 1 << 16;

// 10 s of 44.1 kHz 16-bit stereo, six frames at the level: a chord over pink noise.
fs::path TenSeconds() {
    return fixtures::Media(
        "ape_reading_10s_stereo16.wav",
        "-f lavfi -i "
        "aevalsrc=\"0.3*sin(2*PI*220*t)+0.2*sin(2*PI*277.2*t)|0.3*sin(2*PI*329.6*t)\":s=44100:d=10 "
        "-f lavfi -i anoisesrc=color=pink:seed=9:amplitude=0.1:sample_rate=44100:duration=10 "
        "-filter_complex \"[1:a]pan=stereo|c0=c0|c1=c0[n];[0:a][n]amix=inputs=2:normalize=0\" "
        "-c:a pcm_s16le");
}

// A WAV file in memory that notes the longest single read asked of it; reads anywhere or only in
// turn, as the test asks.
class WatchedSource final : public ape::ByteSource {
  public:
    WatchedSource(const std::vector<std::uint8_t>& wav, bool anywhere)
        : memory_({wav}), anywhere_(anywhere) {}
    std::uint64_t Size() const override { return memory_.Size(); }
    ape::Error Read(std::span<std::uint8_t> into) override {
        Note(into.size());
        return memory_.Read(into);
    }
    bool ReadsAnywhere() const override { return anywhere_; }
    ape::Error ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
        if (!anywhere_) return ape::Error::kIo;
        Note(into.size());
        return memory_.ReadAt(offset, into);
    }
    std::size_t Longest() const { return longest_; }

  private:
    void Note(std::size_t bytes) {
        std::size_t seen = longest_.load();
        while (bytes > seen && !longest_.compare_exchange_weak(seen, bytes)) {
        }
    }

    ape::MemorySource memory_;
    bool anywhere_;
    std::atomic<std::size_t> longest_{0};
};

struct TReading {
    const char* name;
    bool anywhere;
    unsigned threads;
    std::size_t longestRead;  // at most
};

const TReading kReadings[] = {
    {"anywhere_one_thread", true, 1, kLongestPieceRead},
    {"anywhere_four_threads", true, 4, kLongestPieceRead},
    {"in_turn_one_thread", false, 1, kFrameBytes},
    {"in_turn_four_threads", false, 4, kFrameBytes},
};

TEST(FrameReadingTest, EachSourceIsReadInPiecesItCanGiveAndTheBytesAreTheSame) {
    const std::vector<std::uint8_t> wav = ape_test::ReadBytes(TenSeconds());
    ape::WavInput input;
    ASSERT_EQ(ape::ParseWav(wav, input), ape::Error::kNone);
    std::vector<std::uint8_t> expected;
    ape::EncodeOptions one;
    one.threads = 1;
    ASSERT_EQ(ape::Encode(input, kLevel, expected, one), ape::Error::kNone);

    for (const TReading& reading : kReadings) {
        SCOPED_TRACE(reading.name);
        WatchedSource source(wav, reading.anywhere);
        std::vector<std::uint8_t> out;
        ape::MemorySink sink(out);
        ape::EncodeOptions options;
        options.threads = reading.threads;
        ASSERT_EQ(ape::Encode(source, kLevel, sink, options), ape::Error::kNone);
        EXPECT_TRUE(out == expected);
        EXPECT_LE(source.Longest(), reading.longestRead);
    }
}

TEST(FrameReadingTest, AFileIsReadAnywhereFromSeveralThreadsAndKeepsItsPlaceInTurn) {
    const fs::path path = TenSeconds();
    const std::vector<std::uint8_t> bytes = ape_test::ReadBytes(path);
    ape::FileSource file;
    ASSERT_EQ(file.Open(platform::PathUtf8(path).c_str()), ape::Error::kNone);
    ASSERT_TRUE(file.ReadsAnywhere());

    std::vector<std::uint8_t> head(1000);
    ASSERT_EQ(file.Read(head), ape::Error::kNone);
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&, t] {
            std::vector<std::uint8_t> piece(4099);
            for (std::size_t at = std::size_t(t) * 4099; at + piece.size() <= bytes.size();
                 at += 4 * 4099) {
                if (file.ReadAt(at, piece) != ape::Error::kNone ||
                    !std::equal(piece.begin(), piece.end(), bytes.begin() + std::ptrdiff_t(at)))
                    ++wrong;
            }
        });
    }
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(wrong.load(), 0);
    // Reads in turn go on where they stopped.
    std::vector<std::uint8_t> next(1000);
    ASSERT_EQ(file.Read(next), ape::Error::kNone);
    EXPECT_TRUE(std::equal(next.begin(), next.end(), bytes.begin() + 1000));
    EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));

    std::vector<std::uint8_t> past(10);
    EXPECT_EQ(file.ReadAt(bytes.size() - 5, past), ape::Error::kTruncated);
    EXPECT_EQ(file.ReadAt(bytes.size() + 1, past), ape::Error::kTruncated);
    ASSERT_EQ(file.ReadAt(bytes.size() - 10, past), ape::Error::kNone);
    EXPECT_TRUE(std::equal(past.begin(), past.end(), bytes.end() - 10));
}

TEST(FrameReadingTest, MemoryPiecesAreReadAnywhereAcrossTheirJoins) {
    const std::vector<std::uint8_t> a = {1, 2, 3}, b = {}, c = {4, 5, 6, 7};
    ape::MemorySource source({a, b, c});
    ASSERT_TRUE(source.ReadsAnywhere());
    std::vector<std::uint8_t> got(4);
    ASSERT_EQ(source.ReadAt(2, got), ape::Error::kNone);
    EXPECT_EQ(got, (std::vector<std::uint8_t>{3, 4, 5, 6}));
    std::vector<std::uint8_t> first(2);
    ASSERT_EQ(source.Read(first), ape::Error::kNone);  // in turn, from the start
    EXPECT_EQ(first, (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(source.ReadAt(4, got), ape::Error::kTruncated);
}

}  // namespace
