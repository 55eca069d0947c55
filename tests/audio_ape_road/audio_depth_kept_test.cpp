// Lossless outputs keep the input's rate and depth, and the encoder roads write the host's rate and
// channels: whole conversions with the installed tools, judged by ffprobe on the output.
#include <string>

#include "conversion/pre_pass_command.h"
#include "conversion_road/conversion_fixture.h"
#include "support/tool_arguments.h"

namespace {

using namespace conversion_test;

// One second of a stereo tone at 96 kHz with 24-bit samples, as PCM WAV and as FLAC.
fs::path Wav96k24() {
    return fixtures::Media("depth_96k24.wav",
                           "-f lavfi -i sine=frequency=440:sample_rate=96000:duration=1 -ac 2 "
                           "-c:a pcm_s24le");
}
fs::path Flac96k24() {
    return fixtures::Media("depth_96k24.flac",
                           "-f lavfi -i sine=frequency=440:sample_rate=96000:duration=1 -ac 2 "
                           "-c:a flac -sample_fmt s32");
}
fs::path Wav48k16() {
    return fixtures::Media("depth_48k16.wav",
                           "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 -ac 2 "
                           "-c:a pcm_s16le");
}
fs::path FloatWav48k() {
    return fixtures::Media("depth_48k_f32.wav",
                           "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 -ac 2 "
                           "-c:a pcm_f32le");
}
fs::path Aac48k() {
    return fixtures::Media("depth_48k.m4a",
                           "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 -ac 2 "
                           "-c:a aac -b:a 128k");
}

struct TKeptCase {
    const char* name;
    fs::path (*input)();
    TORVAudioFormatType format;
    int bitrate;     // the APE level or the MP3 bit rate
    int sampleRate;  // the host's; 0 for the input's
    int channels;    // the host's; 0 for the input's
    const char* output;
    int expectedRate;
    int expectedChannels;
    int expectedBits;  // bits_per_raw_sample; 0 where the codec has none (MP3)
};

void PrintTo(const TKeptCase& c, std::ostream* out) { *out << c.name; }

int IntOf(const nlohmann::json& stream, const char* key) {
    if (!stream.contains(key)) return 0;
    const nlohmann::json& value = stream[key];
    return value.is_string() ? std::atoi(value.get<std::string>().c_str()) : value.get<int>();
}

class AudioKeptTest : public ConversionTest, public ::testing::WithParamInterface<TKeptCase> {};

TEST_P(AudioKeptTest, OutputHasTheRateDepthAndChannelsAskedFor) {
    const TKeptCase& c = GetParam();
    ASSERT_EQ(OpenFile(c.input()), S_OK);
    ASSERT_EQ(m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_UNKNOWN, 0, 0, 0, 0), S_OK);
    ASSERT_EQ(m_object->SetOutputAudioFormat(c.format, c.bitrate, c.sampleRate, c.channels), S_OK);
    const fs::path output = Output(c.output);
    ASSERT_EQ(Save(output), S_OK);
    const TPollResult result = PollToEnd();
    ASSERT_TRUE(result.ended);
    EXPECT_TRUE(result.codes.empty());
    EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_SUCCESS);

    const std::vector<nlohmann::json> audio = StreamsOf(Probe(output), "audio");
    ASSERT_EQ(audio.size(), 1u) << output;
    EXPECT_EQ(IntOf(audio[0], "sample_rate"), c.expectedRate);
    EXPECT_EQ(IntOf(audio[0], "channels"), c.expectedChannels);
    EXPECT_EQ(IntOf(audio[0], "bits_per_raw_sample"), c.expectedBits);
    EXPECT_TRUE(TempDirectoryEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Roads, AudioKeptTest,
    ::testing::Values(
        // The compressor reads this one as it is.
        TKeptCase{"Wav96k24ToApe", Wav96k24, ORV_AUDIO_FORMAT_APE, 2, 0, 0, "a.ape", 96000, 2, 24},
        // Through the WAV stage, which kept 44.1 kHz and 16 bits only.
        TKeptCase{"Flac96k24ToApe", Flac96k24, ORV_AUDIO_FORMAT_APE, 2, 0, 0, "b.ape", 96000, 2,
                  24},
        TKeptCase{"Aac48kToApe", Aac48k, ORV_AUDIO_FORMAT_APE, 2, 0, 0, "c.ape", 48000, 2, 16},
        TKeptCase{"Aac48kToMp3", Aac48k, ORV_AUDIO_FORMAT_MP3, 128000, 0, 0, "d.mp3", 48000, 2, 0},
        // The host's rate and channels: through the WAV stage, and for a WAV input that the
        // compressor would otherwise read as it is.
        TKeptCase{"HostRateOnMp3", Aac48k, ORV_AUDIO_FORMAT_MP3, 128000, 22050, 0, "e.mp3", 22050,
                  2, 0},
        TKeptCase{"HostMonoOnMp3", Aac48k, ORV_AUDIO_FORMAT_MP3, 128000, 0, 1, "f.mp3", 48000, 1,
                  0},
        TKeptCase{"HostRateAndMonoOnApe", Aac48k, ORV_AUDIO_FORMAT_APE, 2, 22050, 1, "g.ape", 22050,
                  1, 16},
        TKeptCase{"HostRateAndMonoOnApeFromWav", Wav96k24, ORV_AUDIO_FORMAT_APE, 2, 22050, 1,
                  "h.ape", 22050, 1, 24},
        // A rate the MP3 encoder cannot write becomes the nearest it can, also with a preset.
        TKeptCase{"UnwritableRateOnMp3", Wav96k24, ORV_AUDIO_FORMAT_MP3, 128000, 96000, 0, "i.mp3",
                  48000, 2, 0},
        TKeptCase{"HostRateWithMp3Preset", Aac48k, ORV_AUDIO_FORMAT_MP3, -1, 22050, 0, "j.mp3",
                  22050, 2, 0},
        // A PCM WAV goes to the MP3 encoder as it is; a preset still gets the host's rate and
        // mono.
        TKeptCase{"HostRateAndMonoWithMp3PresetFromWav", Wav48k16, ORV_AUDIO_FORMAT_MP3, -1, 22050,
                  1, "m.mp3", 22050, 1, 0},
        // The process road: PCM goes through the pre-pass, which wrote 16 bits only; FLAC keeps
        // 24 bits, the most it stores, also from 32-bit float.
        TKeptCase{"Wav24ToFlac", Wav96k24, ORV_AUDIO_FORMAT_FLAC, 0, 0, 0, "k.flac", 96000, 2, 24},
        TKeptCase{"FloatWavToFlac", FloatWav48k, ORV_AUDIO_FORMAT_FLAC, 0, 0, 0, "l.flac", 48000, 2,
                  24}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(PrePassDepthTest, TheCurrentDialectKeepsADeepInputsSamples) {
    using conversion::BuildPrePassCommand;
    const struct {
        TORVMediaCodecType codec;
        const wchar_t* encoder;  // null: the muxer's 16 bits
    } cases[] = {
        {ORV_MEDIA_CODEC_ID_PCM_S24LE, L"pcm_s24le"}, {ORV_MEDIA_CODEC_ID_PCM_S24BE, L"pcm_s24le"},
        {ORV_MEDIA_CODEC_ID_PCM_DVD, L"pcm_s24le"},   {ORV_MEDIA_CODEC_ID_PCM_S32LE, L"pcm_s32le"},
        {ORV_MEDIA_CODEC_ID_PCM_F32LE, L"pcm_f32le"}, {ORV_MEDIA_CODEC_ID_PCM_F64BE, L"pcm_f64le"},
        {ORV_MEDIA_CODEC_ID_PCM_U8, nullptr},         {ORV_MEDIA_CODEC_ID_PCM_MULAW, nullptr},
        {ORV_MEDIA_CODEC_ID_UNKNOWN, nullptr},
    };
    const conversion::TPrePassCommand plain = BuildPrePassCommand("in.wav", 2, 0, "/t/w.tmp");
    for (const auto& c : cases) {
        const conversion::TPrePassCommand command =
            BuildPrePassCommand("in.wav", 2, 0, "/t/w.tmp", c.codec);
        // The classic text is the same whatever the codec.
        EXPECT_EQ(command.classicText, plain.classicText) << c.codec;
        std::vector<std::wstring> expected = {L"-y", L"-i", L"in.wav", L"-vn", L"-ac", L"2"};
        if (c.encoder) expected.insert(expected.end(), {L"-c:a", c.encoder});
        expected.insert(expected.end(), {L"-f", L"wav", L"file:/t/w.tmp"});
        EXPECT_EQ(command.currentArgs, tool_arguments::RestrictedInputs(expected)) << c.codec;
    }
}

}  // namespace
