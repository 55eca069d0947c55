// APE inputs made by our own compressor, converted through the component: the output carries the
// samples our decoder reads, not the media library's (which gets 24-bit files at the highest level
// wrong), on the process road and the MP3 road, whole or an interval, and a stop or a damaged
// input leaves nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "audio/ape/sdk_functions.h"
#include "audio_ape/wav_data.h"
#include "conversion_road/conversion_fixture.h"
#include "platform/path_text.h"

namespace {

using namespace conversion_test;

constexpr int kRate = 44100;
constexpr int kBlockBytes = 6;  // 24-bit stereo

// Stereo 24-bit PCM of `seconds`: a tone in one channel, pink noise in the other.
fs::path Wav24(int seconds) {
    const std::string length = std::to_string(seconds);
    return fixtures::Media(
        "ape_input_24_" + length + "s.wav",
        "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=" + length +
            " -f lavfi -i anoisesrc=color=pink:seed=3:sample_rate=44100:amplitude=0.5:duration=" +
            length + " -filter_complex [0:a][1:a]amerge=inputs=2[a] -map [a] -c:a pcm_s24le");
}

// The WAV compressed by our encoder at the highest level (5000), made once per build.
fs::path Ape24(int seconds) {
    const fs::path wav = Wav24(seconds);
    const fs::path ape = wav.parent_path() / ("ape_input_24_" + std::to_string(seconds) + "s.ape");
    if (!fs::exists(ape)) {
        // A name of its own: tests running side by side may make the same fixture at once.
        const fs::path partial = ape.string() + ".part-" + std::to_string(std::random_device{}());
        int percent = 0;
        int kill = 0;
        EXPECT_EQ(CompressFile(platform::PathUtf8(wav).c_str(), platform::PathUtf8(partial).c_str(),
                               5000, &percent, nullptr, &kill),
                  0);
        std::error_code error;
        fs::rename(partial, ape, error);
        if (error && fs::exists(ape)) {
            // Windows renames nothing over a file another program has open: a program beside
            // this one made the same fixture first.
            fs::remove(partial, error);
            return ape;
        }
        EXPECT_FALSE(error) << error.message();
    }
    return ape;
}

// The samples of `file` as the converter tool decodes it, 24-bit interleaved.
std::vector<std::uint8_t> Samples24(const fs::path& file, const fs::path& scratch) {
    const fs::path raw = scratch / "samples.raw";
    int status = -1;
    fixtures::Run(fixtures::Tool("ffmpeg") + " -v error -y -i " + fixtures::Quoted(file) +
                      " -f s24le -c:a pcm_s24le " + fixtures::Quoted(raw),
                  &status);
    EXPECT_EQ(status, 0) << "the converter tool could not decode " << file;
    std::vector<std::uint8_t> bytes = ape_test::ReadBytes(raw);
    fs::remove(raw);
    return bytes;
}

class ApeInputTest : public ConversionTest {
  protected:
    // Converts `input` to `format` at `output`, to the end; true when it ended well.
    void Convert(const fs::path& input, TORVAudioFormatType format, int bitrate,
                 const fs::path& output, double start = 0.0, double duration = -1.0) {
        ASSERT_EQ(OpenFile(input), S_OK);
        ASSERT_EQ(m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_UNKNOWN, 0, 0, 0, 0), S_OK);
        ASSERT_EQ(m_object->SetOutputAudioFormat(format, bitrate, 0, 0), S_OK);
        if (duration > 0.0) {
            ASSERT_EQ(m_object->SetTimeInterval(start, duration), S_OK);
        }
        ASSERT_EQ(Save(output), S_OK);
        const TPollResult result = PollToEnd();
        ASSERT_TRUE(result.ended);
        EXPECT_TRUE(result.codes.empty());
        EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_SUCCESS);
        EXPECT_TRUE(TempDirectoryEmpty());
    }
};

TEST_F(ApeInputTest, A24BitLevel5000InputBecomesFlacSampleForSample) {
    const fs::path output = Output("out.flac");
    Convert(Ape24(3), ORV_AUDIO_FORMAT_FLAC, 0, output);
    const std::vector<std::uint8_t> expected = Samples24(Wav24(3), m_dir);
    ASSERT_EQ(expected.size(), std::size_t(3 * kRate * kBlockBytes));
    const std::vector<std::uint8_t> got = Samples24(output, m_dir);
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected) << "the FLAC file's samples differ from the input's";
}

TEST_F(ApeInputTest, AnIntervalOfTheInputIsExactlyThoseSamples) {
    const fs::path output = Output("part.flac");
    Convert(Ape24(3), ORV_AUDIO_FORMAT_FLAC, 0, output, 1.0, 1.5);
    const std::vector<std::uint8_t> whole = Samples24(Wav24(3), m_dir);
    const std::size_t from = std::size_t(kRate) * kBlockBytes;
    const std::size_t bytes = std::size_t(kRate * 3 / 2) * kBlockBytes;
    ASSERT_GE(whole.size(), from + bytes);
    const std::vector<std::uint8_t> expected(whole.begin() + from, whole.begin() + from + bytes);
    const std::vector<std::uint8_t> got = Samples24(output, m_dir);
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected) << "the interval's samples differ from the input's";
}

struct TLossyCase {
    const char* name;
    TORVAudioFormatType format;
    int bitrate;
    const char* output;
    const char* codec;
    double start;
    double duration;  // of the output; -1 converts the whole input
};

void PrintTo(const TLossyCase& c, std::ostream* out) { *out << c.name; }

class ApeInputLossyTest : public ApeInputTest, public ::testing::WithParamInterface<TLossyCase> {};

// The media library's decoder of these files makes loud noise of them: the lossy output must
// carry the tone and the noise our decoder reads, at the input's length, rate and channels.
TEST_P(ApeInputLossyTest, OutputHasTheInputsLengthRateAndChannels) {
    const TLossyCase& c = GetParam();
    const fs::path output = Output(c.output);
    Convert(Ape24(3), c.format, c.bitrate, output, c.start, c.duration);
    const nlohmann::json probe = Probe(output);
    const std::vector<nlohmann::json> audio = StreamsOf(probe, "audio");
    ASSERT_EQ(audio.size(), 1u) << output;
    EXPECT_EQ(audio[0]["codec_name"], c.codec);
    EXPECT_EQ(audio[0]["sample_rate"], std::to_string(kRate));
    EXPECT_EQ(audio[0]["channels"], 2);
    const double seconds = std::stod(probe["format"]["duration"].get<std::string>());
    EXPECT_NEAR(seconds, c.duration > 0 ? c.duration : 3.0, 0.1);

    // Loudness as the input has it: our decoder's samples, not the library's noise.
    int status = -1;
    const std::string report =
        fixtures::Run(fixtures::Tool("ffmpeg") + " -v info -i " + fixtures::Quoted(output) +
                          " -af volumedetect -f null - 2>&1",
                      &status);
    const std::string label = "max_volume: ";
    const std::size_t at = report.find(label);
    ASSERT_NE(at, std::string::npos) << report;
    EXPECT_LT(std::stod(report.substr(at + label.size())), -0.5)
        << "the output clips: the input was misdecoded";
}

INSTANTIATE_TEST_SUITE_P(
    Roads, ApeInputLossyTest,
    ::testing::Values(TLossyCase{"Mp3", ORV_AUDIO_FORMAT_MP3, 128000, "a.mp3", "mp3", 0, -1},
                      TLossyCase{"Aac", ORV_AUDIO_FORMAT_AAC, 128000, "b.m4a", "aac", 0, -1},
                      TLossyCase{"Mp3Interval", ORV_AUDIO_FORMAT_MP3, 128000, "c.mp3", "mp3", 0.5,
                                 2.0}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ApeInputTest, CloseDuringTheDecodeLeavesNothing) {
    ASSERT_EQ(OpenFile(Ape24(30)), S_OK);
    ASSERT_EQ(m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_UNKNOWN, 0, 0, 0, 0), S_OK);
    ASSERT_EQ(m_object->SetOutputAudioFormat(ORV_AUDIO_FORMAT_FLAC, 0, 0, 0), S_OK);
    const fs::path output = Output("closed.flac");
    ASSERT_EQ(Save(output), S_OK);
    double time = -2;
    TORVConverterErrorCode code = ORV_CONVERTER_ERROR_INTERNAL;
    ASSERT_EQ(m_object->GetTimeProcessedEx(&time, &code), S_OK);
    EXPECT_EQ(code, ORV_CONVERTER_ERROR_SUCCESS);
    EXPECT_NE(time, -1.0);
    EXPECT_FALSE(TempDirectoryEmpty());  // the decoded WAV file's name is taken
    ASSERT_EQ(m_object->Close(), S_OK);
    EXPECT_TRUE(TempDirectoryEmpty());
    EXPECT_FALSE(fs::exists(output));
    ExpectNothingOrPlayable(output);
}

TEST_F(ApeInputTest, ADamagedInputEndsWithADecodeFailureAndLeavesNothing) {
    // The header is whole, so the input opens; the middle of the frame data is noise.
    std::vector<std::uint8_t> bytes = ape_test::ReadBytes(Ape24(3));
    ASSERT_GT(bytes.size(), 4096u);
    for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 2048; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 151 + 7);
    const fs::path damaged = m_dir / "damaged.ape";
    std::ofstream(damaged, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    ASSERT_EQ(OpenFile(damaged), S_OK);
    ASSERT_EQ(m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_UNKNOWN, 0, 0, 0, 0), S_OK);
    ASSERT_EQ(m_object->SetOutputAudioFormat(ORV_AUDIO_FORMAT_FLAC, 0, 0, 0), S_OK);
    const fs::path output = Output("damaged.flac");
    ASSERT_EQ(Save(output), S_OK);
    const TPollResult result = PollToEnd();
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.codes, std::vector<TORVConverterErrorCode>{ORV_CONVERTER_ERROR_DECODE_FAILED});
    EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_DECODE_FAILED);
    EXPECT_FALSE(fs::exists(output));
    EXPECT_TRUE(TempDirectoryEmpty());
}

}  // namespace
