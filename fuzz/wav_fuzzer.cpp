// Feeds arbitrary bytes to the WAV reader. What it accepts must describe the input consistently:
// header, samples and trailer are the input's bytes in order, the samples whole blocks of a
// supported format. Accepted inputs are then compressed and decoded again, which must give back
// the very same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "audio/ape/byte_order.h"
#include "audio/ape/decoder.h"
#include "audio/ape/encoder.h"
#include "audio/ape/wav_input.h"
#include "fuzz_check.h"

namespace {

bool Same(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

void CheckLayout(std::span<const std::uint8_t> wav, const ape::WavInput& input) {
    FUZZ_CHECK(input.channels == 1 || input.channels == 2);
    FUZZ_CHECK(input.bitsPerSample == 8 || input.bitsPerSample == 16 || input.bitsPerSample == 24);
    FUZZ_CHECK(input.sampleRate > 0);
    FUZZ_CHECK(input.samples.size() % (input.channels * input.bitsPerSample / 8u) == 0);

    FUZZ_CHECK(input.header.data() == wav.data());
    FUZZ_CHECK(input.header.data() + input.header.size() == input.samples.data());
    FUZZ_CHECK(input.samples.data() + input.samples.size() == input.trailer.data());
    FUZZ_CHECK(input.trailer.data() + input.trailer.size() == wav.data() + wav.size());

    // The header holds at least RIFF/WAVE, a PCM format chunk and the data chunk's own header.
    FUZZ_CHECK(input.header.size() >= 44);
    const std::uint8_t* dataChunk = input.header.data() + input.header.size() - 8;
    FUZZ_CHECK(Same({dataChunk, 4}, std::span<const std::uint8_t>(
                                        reinterpret_cast<const std::uint8_t*>("data"), 4)));
    FUZZ_CHECK(ape::Le32(dataChunk + 4) == input.samples.size());
}

// The level follows from the number of blocks, which differs between the seeds and changes with
// the fuzzer's insertions and erasures.
void CheckRoundTrip(const ape::WavInput& input) {
    const std::size_t blocks = input.samples.size() / (input.channels * input.bitsPerSample / 8u);
    const int level = 1000 * int(1 + blocks % 5);
    std::vector<std::uint8_t> encoded;
    FUZZ_CHECK(ape::Encode(input, level, encoded) == ape::Error::kNone);

    ape::Decoder decoder;
    FUZZ_CHECK(decoder.Open(encoded) == ape::Error::kNone);
    const ape::FileInfo& info = decoder.Info();
    FUZZ_CHECK(info.level == level);
    FUZZ_CHECK(info.channels == input.channels);
    FUZZ_CHECK(info.bitsPerSample == input.bitsPerSample);
    FUZZ_CHECK(info.sampleRate == input.sampleRate);
    FUZZ_CHECK(Same(decoder.WavHeader(), input.header));
    std::vector<std::uint8_t> trailer(input.trailer.size());
    FUZZ_CHECK(decoder.ReadTerminatingData(0, trailer) == ape::Error::kNone);
    FUZZ_CHECK(Same(trailer, input.trailer));
    FUZZ_CHECK(decoder.CheckMd5() == ape::Error::kNone);
    std::vector<std::uint8_t> pcm;
    FUZZ_CHECK(decoder.DecodeAll(pcm) == ape::Error::kNone);
    FUZZ_CHECK(Same(pcm, input.samples));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> wav(data, size);
    ape::WavInput input;
    const ape::Error error = ape::ParseWav(wav, input);
    if (error != ape::Error::kNone) {
        FUZZ_CHECK(error == ape::Error::kBadWav);
        return 0;
    }
    CheckLayout(wav, input);
    CheckRoundTrip(input);
    return 0;
}
