// The range encoder writes, value for value, the bytes of a plain model of the coder (divisions,
// and runs of 0xFF held back until their carry is known), and the decoder reads the values back:
// on small and loud residuals, pivots of 2^16 and more, escapes, silence, and streams whose
// carries run back through 0xFF bytes.
#include "audio/ape/range_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "audio/ape/entropy.h"
#include "audio/ape/frame_reader.h"

namespace {

// The coder as plainly as it can be written.
class PlainCoder {
  public:
    void Encode(std::int32_t residual, ape::ResidualModel& model) {
        const std::uint32_t folded = residual > 0 ? std::uint32_t(residual) * 2 - 1
                                                  : std::uint32_t(0) - std::uint32_t(residual) * 2;
        std::uint32_t pivot = model.kSum >> 5;
        if (pivot == 0) pivot = 1;
        model.Update(folded);
        const std::uint32_t overflow = folded / pivot;
        const std::uint32_t base = folded % pivot;
        if (overflow < ape::kDirectSymbolBase) {
            Shift(ape::kOverflowStarts[overflow + 1] - ape::kOverflowStarts[overflow],
                  ape::kOverflowStarts[overflow], 16);
        } else if (overflow < ape::kEscapeSymbol) {
            Shift(1, ape::kDirectSymbolStart + overflow - ape::kDirectSymbolBase, 16);
        } else {
            Shift(1, ape::kDirectSymbolStart + ape::kEscapeSymbol - ape::kDirectSymbolBase, 16);
            Shift(1, overflow >> 16, 16);
            Shift(1, overflow & 0xFFFF, 16);
        }
        if (pivot >= 0x10000) {
            int bits = 0;
            while ((pivot >> bits) > 0) ++bits;
            const int split = bits - 16;
            Divide((pivot >> split) + 1, base >> split);
            Divide(1u << split, base & ((1u << split) - 1));
        } else {
            Divide(pivot, base);
        }
    }

    std::vector<std::uint8_t> Finish() {
        Normalize();
        const std::uint32_t last = (low_ >> 23) + 1;
        Flush(last > 0xFF);
        bytes_.push_back(std::uint8_t(last));
        bytes_.insert(bytes_.end(), 3, 0);
        return bytes_;
    }

    int carriesThroughFF = 0;  // carries that turned held-back 0xFF bytes into zeros

  private:
    void Flush(bool carry) {
        bytes_.push_back(std::uint8_t(buffer_ + (carry ? 1 : 0)));
        if (carry && pending_) ++carriesThroughFF;
        for (; pending_; --pending_) bytes_.push_back(carry ? 0x00 : 0xFF);
    }
    void Normalize() {
        while (range_ <= (1u << 23)) {
            if (low_ < (0xFFu << 23)) {
                Flush(false);
                buffer_ = low_ >> 23;
            } else if (low_ & (1u << 31)) {
                Flush(true);
                buffer_ = low_ >> 23;
            } else {
                ++pending_;
            }
            low_ = (low_ << 8) & ((1u << 31) - 1);
            range_ <<= 8;
        }
    }
    void Shift(std::uint32_t width, std::uint32_t start, int bits) {
        Normalize();
        const std::uint32_t step = range_ >> bits;
        range_ = step * width;
        low_ += step * start;
    }
    void Divide(std::uint32_t total, std::uint32_t value) {
        Normalize();
        const std::uint32_t step = range_ / total;
        range_ = step;
        low_ += step * value;
    }

    std::vector<std::uint8_t> bytes_;
    std::uint32_t low_ = 0;
    std::uint32_t range_ = 1u << 31;
    std::uint32_t buffer_ = 0;
    std::uint32_t pending_ = 0;
};

constexpr std::size_t kValues = 200000;

std::vector<std::int32_t> Normal(double sigma, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> value(0.0, sigma);
    std::vector<std::int32_t> out(kValues);
    for (std::int32_t& v : out) v = std::int32_t(value(rng));
    return out;
}

std::vector<std::int32_t> Uniform(std::int32_t low, std::int32_t high, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<std::int32_t> value(low, high);
    std::vector<std::int32_t> out(kValues);
    for (std::int32_t& v : out) v = value(rng);
    return out;
}

// Quiet values with now and then one far off the model: direct symbols and escapes.
std::vector<std::int32_t> Outliers(unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> quiet(0.0, 40.0);
    std::uniform_int_distribution<std::int32_t> wild(INT32_MIN, INT32_MAX);
    std::uniform_int_distribution<int> pick(0, 99);
    std::vector<std::int32_t> out(kValues);
    for (std::int32_t& v : out) {
        const int p = pick(rng);
        v = p == 0 ? wild(rng) : p == 1 ? std::int32_t(quiet(rng) * 60) : std::int32_t(quiet(rng));
    }
    return out;
}

// Silence (a pivot of 1) broken by short bursts.
std::vector<std::int32_t> SilenceAndBursts(unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> burst(0.0, 5000.0);
    std::vector<std::int32_t> out(kValues, 0);
    for (std::size_t i = 0; i < kValues; ++i) {
        if ((i / 3000) % 4 == 3) out[i] = std::int32_t(burst(rng));
    }
    return out;
}

struct Signal {
    const char* name;
    std::vector<std::int32_t> values;
};

std::vector<Signal> Signals() {
    return {
        {"small", Normal(300.0, 1)},
        {"16-bit full scale", Uniform(-65536, 65535, 2)},
        {"24-bit full scale", Uniform(-(1 << 24), (1 << 24) - 1, 3)},
        {"any 32-bit value", Uniform(INT32_MIN, INT32_MAX, 4)},
        {"outliers", Outliers(5)},
        {"silence and bursts", SilenceAndBursts(6)},
        {"one value", {1234}},
        {"nothing", {}},
    };
}

std::vector<std::int32_t> DecodeAll(const std::vector<std::uint8_t>& stream, std::size_t count) {
    std::vector<std::uint8_t> words(ape::PaddedFrameDataBytes(stream.size()), 0);
    ape::PackFrameStream(stream, 0, words);
    ape::FrameReader reader(words, 0);
    reader.Next();  // the coder's first byte, which the decoder passes over
    ape::ResidualDecoder decoder(reader);
    ape::ResidualModel first, second;
    std::vector<std::int32_t> out(count);
    for (std::size_t i = 0; i < count; ++i) out[i] = decoder.Decode<true>(i % 2 ? second : first);
    return out;
}

TEST(RangeEncoderTest, WritesThePlainCodersBytesAndDecodesBack) {
    int carries = 0;
    for (const Signal& signal : Signals()) {
        SCOPED_TRACE(signal.name);
        // Two channels' models over one stream, as stereo frames code them.
        ape::FrameWriter writer;
        writer.PutBigEndian32(0xFFFFFFFFu);  // a frame's CRC comes first; carries stop short of it
        ape::ResidualEncoder coder(writer);
        PlainCoder plain;
        ape::ResidualModel models[2], plainModels[2];
        for (std::size_t i = 0; i < signal.values.size(); ++i) {
            coder.Encode(signal.values[i], models[i % 2]);
            plain.Encode(signal.values[i], plainModels[i % 2]);
        }
        coder.Finish();
        const std::vector<std::uint8_t> expected = plain.Finish();
        carries += plain.carriesThroughFF;

        const std::span<const std::uint8_t> bytes = writer.Bytes();
        ASSERT_EQ(bytes.size(), expected.size() + 4);
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 4),
                  std::vector<std::uint8_t>(4, 0xFF));
        const std::vector<std::uint8_t> stream(bytes.begin() + 4, bytes.end());
        EXPECT_EQ(stream, expected);
        EXPECT_EQ(DecodeAll(stream, signal.values.size()), signal.values);

        // The same values as runs of two channels taken in turn, of lengths across the coder's
        // checks for room.
        std::vector<std::int32_t> left, right;
        for (std::size_t i = 0; i + 1 < signal.values.size(); i += 2) {
            left.push_back(signal.values[i]);
            right.push_back(signal.values[i + 1]);
        }
        ape::FrameWriter runWriter;
        runWriter.PutBigEndian32(0xFFFFFFFFu);
        ape::ResidualEncoder runCoder(runWriter);
        ape::ResidualModel runModels[2];
        for (std::size_t at = 0, length = 1; at < left.size();
             at += length, length = length * 3 + 1) {
            const std::size_t n = std::min(length, left.size() - at);
            runCoder.Encode(left.data() + at, right.data() + at, n, runModels[0], runModels[1]);
        }
        if (signal.values.size() % 2) runCoder.Encode(signal.values.back(), runModels[0]);
        runCoder.Finish();
        EXPECT_EQ(std::vector<std::uint8_t>(runWriter.Bytes().begin(), runWriter.Bytes().end()),
                  std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }
    // The table must reach the carry back through 0xFF bytes, the rarest of the coder's paths.
    EXPECT_GT(carries, 0);
}

// One channel's run gives what its values one at a time give.
TEST(RangeEncoderTest, AMonoRunCodesLikeSingleValues) {
    const std::vector<std::int32_t> values = Outliers(10);
    ape::FrameWriter single, run;
    ape::ResidualEncoder singleCoder(single), runCoder(run);
    ape::ResidualModel singleModel, runModel, unused;
    for (std::int32_t v : values) singleCoder.Encode(v, singleModel);
    runCoder.Encode(values.data(), nullptr, 1000, runModel, unused);
    runCoder.Encode(values.data() + 1000, nullptr, values.size() - 1000, runModel, unused);
    singleCoder.Finish();
    runCoder.Finish();
    EXPECT_EQ(std::vector<std::uint8_t>(run.Bytes().begin(), run.Bytes().end()),
              std::vector<std::uint8_t>(single.Bytes().begin(), single.Bytes().end()));
    EXPECT_EQ(unused.kSum, ape::ResidualModel{}.kSum);
}

// Take() hands over the stream and Clear() starts a new one; the coder then writes at the start.
TEST(RangeEncoderTest, AWriterTakenOrClearedStartsAfresh) {
    const std::vector<std::int32_t> values = Normal(1000.0, 9);
    std::vector<std::vector<std::uint8_t>> streams;
    ape::FrameWriter writer;
    for (int round = 0; round < 3; ++round) {
        if (round == 2) writer.Clear();
        ape::ResidualEncoder coder(writer);
        ape::ResidualModel model;
        for (std::int32_t v : values) coder.Encode(v, model);
        coder.Finish();
        if (round == 1) {
            streams.emplace_back(writer.Bytes().begin(), writer.Bytes().end());
        } else {
            streams.push_back(writer.Take());
        }
        EXPECT_TRUE(round == 1 || writer.Bytes().empty());
    }
    // Round 1 followed round 0's Take, round 2 its own Clear: all three the same stream.
    EXPECT_EQ(streams[0], streams[1]);
    EXPECT_EQ(streams[0], streams[2]);
}

// The reciprocal gives the exact quotient for every divisor below 2^16, at the numerators where a
// rounded product would slip: each side of multiples of the divisor, and the largest values.
TEST(RangeEncoderTest, ReciprocalDividesExactly) {
    for (std::uint32_t d = 1; d < 0x10000; ++d) {
        const ape::Reciprocal inverse(d);
        const std::uint32_t top = 0xFFFFFFFFu - 0xFFFFFFFFu % d;  // the largest multiple of d
        for (const std::uint32_t n : {0u, 1u, d - 1, d, d + 1, 3 * d - 1, 3 * d, top - 1, top,
                                      0xFFFFFFFFu, 1u << 31, (1u << 31) - 1, (1u << 23) + 1}) {
            ASSERT_EQ(inverse.Divide(n), n / d) << n << " / " << d;
        }
    }
}

// Stream byte n of the frame data lands in little-endian word n / 4 as its byte 3 - n % 4, from
// any offset and for any length, and nothing around it changes.
TEST(RangeEncoderTest, PackingPlacesEveryByteInItsWord) {
    for (std::uint64_t offset = 0; offset < 8; ++offset) {
        for (std::size_t length = 0; length < 14; ++length) {
            SCOPED_TRACE("offset " + std::to_string(offset) + ", length " + std::to_string(length));
            std::vector<std::uint8_t> stream(length);
            for (std::size_t i = 0; i < length; ++i) stream[i] = std::uint8_t(0xA0 + i);
            std::vector<std::uint8_t> data(32, 0x11), expected(32, 0x11);
            for (std::size_t i = 0; i < length; ++i) {
                const std::uint64_t n = offset + i;
                expected[std::size_t((n & ~std::uint64_t(3)) + (3 - (n & 3)))] = stream[i];
            }
            ape::PackFrameStream(stream, offset, data);
            EXPECT_EQ(data, expected);
        }
    }
}

// The room made for a frame's stream, too small or big enough, changes none of its bytes; a
// patched word and the handed-over stream are what was written.
TEST(RangeEncoderTest, AStreamWrittenIntoExpectedRoomOrPastItKeepsEveryByte) {
    const std::vector<Signal> signals = Signals();
    const Signal& signal = signals.front();
    std::vector<std::uint8_t> expected;
    for (const std::size_t room : {std::size_t(0), std::size_t(10), std::size_t(1) << 20}) {
        SCOPED_TRACE(room);
        ape::FrameWriter writer;
        writer.Expect(room);
        writer.PutBigEndian32(0);
        ape::ResidualEncoder coder(writer);
        ape::ResidualModel model;
        for (const std::int32_t value : signal.values) coder.Encode(value, model);
        coder.Finish();
        writer.PatchBigEndian32(0, 0x12345678u);
        std::vector<std::uint8_t> bytes = writer.Take();
        ASSERT_GT(bytes.size(), 4u);
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 4),
                  (std::vector<std::uint8_t>{0x12, 0x34, 0x56, 0x78}));
        EXPECT_TRUE(writer.Bytes().empty());
        if (expected.empty()) expected = bytes;
        EXPECT_EQ(bytes, expected);
    }
}

}  // namespace
