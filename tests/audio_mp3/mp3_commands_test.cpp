// The MP3 road's two command lines and its choice of road, as plain values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/ape_road/ape_road.h"
#include "audio/mp3/lame_command.h"
#include "audio/wav_stage/wav_format.h"
#include "audio/wav_stage/wav_stage_command.h"
#include "conversion/wide_piece.h"
#include "muravel/enums.h"
#include "support/tool_arguments.h"

namespace {

using Args = std::vector<std::wstring>;

// Only -1 to -4 name a preset, and -4 gives an option of its own, not a value of --preset. The
// rows for -5 and -1000 show that a negative number past that range gives an empty text and no
// error, the same answer as for 0 and for an ordinary bit rate such as 128000.
TEST(LamePresetTest, NegativeBitRatesNameThePresets) {
    const struct {
        int bitrate;
        const wchar_t* preset;
    } cases[] = {{-1, L"--preset standard"},
                 {-2, L"--preset extreme"},
                 {-3, L"--preset insane"},
                 {-4, L"--r3mix"},
                 {-5, L""},
                 {-1000, L""},
                 {0, L""},
                 {128000, L""}};
    // EXPECT lets the rest of the table run after a mismatch, and the streamed bit rate tells
    // which row it was.
    for (const auto& c : cases)
        EXPECT_EQ(audio::GetLamePresetArg(c.bitrate), c.preset) << c.bitrate;
}

// One row holds both forms of the same command. The settings are filled by position: bit rate,
// sample rate, channels, input name, output name, so a new member in the middle would shift the
// values of every row.
struct TLameCase {
    const char* name;
    audio::TLameSettings settings;
    const wchar_t* text;
    Args args;
};

// GoogleTest finds this overload by the argument's type and prints the row's name in its messages
// instead of a dump of the struct's bytes.
void PrintTo(const TLameCase& c, std::ostream* out) { *out << c.name; }

class LameCommandTest : public ::testing::TestWithParam<TLameCase> {};

// Both forms come from one build, so a change to an option must reach the text and the vector
// alike; a row fails if only one of them follows.
TEST_P(LameCommandTest, TextAndArgumentsSayTheSame) {
    const TLameCase& c = GetParam();
    const audio::TLameCommand command = audio::BuildLameCommand(c.settings);
    // The text quotes the two names and ends in a space, and both are part of the exact match.
    EXPECT_EQ(command.text, c.text);
    // Here each name is one element without quotes, so the space in "a b.mp3" needs no care. A
    // name that starts with a dash gets "./" in front, in this form only: "-" becomes "./-", or
    // the encoder would take it for a standard stream and "-in.wav" for options.
    EXPECT_EQ(command.args, c.args);
}

// Bit rate and sample rate are divided by 1000 and rounded down: 64999 gives 64 and 22050 gives
// 22. Two channels give "-m s", one gives "-a", other counts give no mode. A negative bit rate
// puts the preset in place of -b. Rate 0 is still written as "--resample 0" beside -b but left out
// beside a preset, and the unknown preset -9 drops the rate and the mode as well.
INSTANTIATE_TEST_SUITE_P(
    Settings, LameCommandTest,
    ::testing::Values(
        TLameCase{"Stereo",
                  {128000, 44100, 2, "/tmp/in.wav", "/out/a b.mp3"},
                  L"--nohist -b 128 --resample 44 -m s \"/tmp/in.wav\" \"/out/a b.mp3\" "
                  L"--add-id3v2 ",
                  {L"--nohist", L"-b", L"128", L"--resample", L"44", L"-m", L"s", L"/tmp/in.wav",
                   L"/out/a b.mp3", L"--add-id3v2"}},
        TLameCase{"MonoRoundsDown",
                  {64999, 22050, 1, "in.wav", "out.mp3"},
                  L"--nohist -b 64 --resample 22 -a \"in.wav\" \"out.mp3\" --add-id3v2 ",
                  {L"--nohist", L"-b", L"64", L"--resample", L"22", L"-a", L"in.wav", L"out.mp3",
                   L"--add-id3v2"}},
        TLameCase{
            "ZeroAndManyChannelsLeaveTheMode",
            {0, 0, 4, "in.wav", "out.mp3"},
            L"--nohist -b 0 --resample 0 \"in.wav\" \"out.mp3\" --add-id3v2 ",
            {L"--nohist", L"-b", L"0", L"--resample", L"0", L"in.wav", L"out.mp3", L"--add-id3v2"}},
        // A preset keeps its own stereo mode, but not its own rate: the host asked for one.
        TLameCase{"PresetTakesTheRateButNoStereoMode",
                  {-3, 44100, 2, "in.wav", "out.mp3"},
                  L"--nohist --preset insane --resample 44 \"in.wav\" \"out.mp3\" --add-id3v2 ",
                  {L"--nohist", L"--preset", L"insane", L"--resample", L"44", L"in.wav", L"out.mp3",
                   L"--add-id3v2"}},
        TLameCase{"PresetMonoAtTheNearestRate",
                  {-1, 96000, 1, "in.wav", "out.mp3"},
                  L"--nohist --preset standard --resample 48 -a \"in.wav\" \"out.mp3\" "
                  L"--add-id3v2 ",
                  {L"--nohist", L"--preset", L"standard", L"--resample", L"48", L"-a", L"in.wav",
                   L"out.mp3", L"--add-id3v2"}},
        TLameCase{"UnknownPresetIsALoneSpace",
                  {-9, 44100, 2, "in.wav", "out.mp3"},
                  L"--nohist  \"in.wav\" \"out.mp3\" --add-id3v2 ",
                  {L"--nohist", L"in.wav", L"out.mp3", L"--add-id3v2"}},
        TLameCase{"NamesThatLookLikeOptions",
                  {-4, 0, 0, "-in.wav", "-"},
                  L"--nohist --r3mix \"-in.wav\" \"-\" --add-id3v2 ",
                  {L"--nohist", L"--r3mix", L"./-in.wav", L"./-", L"--add-id3v2"}}),
    [](const auto& test) { return std::string(test.param.name); });

// The settings go by position: input name, start, duration, stream index, channels, WAV path, then
// rate and bits. Rows that stop at the path rely on the defaults of the last two, which must go on
// meaning that no rate or depth was asked for.
struct TWavCase {
    const char* name;
    audio::TWavStageSettings settings;
    const wchar_t* classicText;
    Args current;
};

void PrintTo(const TWavCase& c, std::ostream* out) { *out << c.name; }

class WavStageCommandTest : public ::testing::TestWithParam<TWavCase> {};

TEST_P(WavStageCommandTest, BothDialects) {
    const TWavCase& c = GetParam();
    const audio::TWavStageCommand command = audio::BuildWavStageCommand(c.settings);
    EXPECT_EQ(command.classicText, c.classicText);
    // The row's list passes through RestrictedInputs first, so the table holds the arguments as
    // they are before that helper's step.
    EXPECT_EQ(command.currentArgs, tool_arguments::RestrictedInputs(c.current));
    // The classic vector is the classic text with each quoted name as one argument.
    ASSERT_GE(command.classicArgs.size(), 3u);
    // Index 2 is the input because the command opens with -y and -i. The names here are those of
    // the settings, without the "file:" that the current dialect puts before the WAV path and
    // before an input with a colon, such as a:b.mkv.
    EXPECT_EQ(command.classicArgs[2], conversion::WidePiece(c.settings.inputName));
    EXPECT_EQ(command.classicArgs.back(), conversion::WidePiece(c.settings.wavPath));
}

// Times are written with two decimals, so 3.004 becomes 3.00. A duration of 0 or -1 writes no -t,
// and stream -1 writes no -map. The dialects differ on purpose: the classic text has a fixed -ar
// 44100 and passes the channel count through, even 0 or 6, while the current one writes -ar only
// for a rate asked for, leaves -ac out for 0 and lowers 6 to 2.
INSTANTIATE_TEST_SUITE_P(
    Settings, WavStageCommandTest,
    ::testing::Values(
        TWavCase{"Plain",
                 {"/m/in.mp4", 0.0, -1.0, -1, 2, "/tmp/orv1.tmp.wav"},
                 L"-y -i \"/m/in.mp4\" -ss 0.00 -vn -ar 44100 -ac 2 -f wav \"/tmp/orv1.tmp.wav\"",
                 {L"-y", L"-i", L"/m/in.mp4", L"-ss", L"0.00", L"-vn", L"-ac", L"2", L"-f", L"wav",
                  L"file:/tmp/orv1.tmp.wav"}},
        TWavCase{"IntervalAndStream",
                 {"a:b.mkv", 12.5, 3.004, 2, 1, "/tmp/w.wav"},
                 L"-y -i \"a:b.mkv\" -ss 12.50 -t 3.00 -vn -map 0:2 -ar 44100 -ac 1 -f wav "
                 L"\"/tmp/w.wav\"",
                 {L"-y", L"-i", L"file:a:b.mkv", L"-ss", L"12.50", L"-t", L"3.00", L"-vn", L"-map",
                  L"0:2", L"-ac", L"1", L"-f", L"wav", L"file:/tmp/w.wav"}},
        TWavCase{"ZeroDurationIsToTheEnd",
                 {"in.wav", 0.0, 0.0, -1, 0, "w.wav"},
                 L"-y -i \"in.wav\" -ss 0.00 -vn -ar 44100 -ac 0 -f wav \"w.wav\"",
                 {L"-y", L"-i", L"in.wav", L"-ss", L"0.00", L"-vn", L"-f", L"wav", L"file:w.wav"}},
        // The encoders take mono or stereo only.
        TWavCase{"SixChannels",
                 {"in.mp4", 0.0, -1.0, -1, 6, "w.wav"},
                 L"-y -i \"in.mp4\" -ss 0.00 -vn -ar 44100 -ac 6 -f wav \"w.wav\"",
                 {L"-y", L"-i", L"in.mp4", L"-ss", L"0.00", L"-vn", L"-ac", L"2", L"-f", L"wav",
                  L"file:w.wav"}},
        // A rate and a depth asked for: the classic text stays 44 100 Hz and 16 bits.
        TWavCase{"RateAnd24Bits",
                 {"in.flac", 0.0, -1.0, -1, 2, "w.wav", 96000, 24},
                 L"-y -i \"in.flac\" -ss 0.00 -vn -ar 44100 -ac 2 -f wav \"w.wav\"",
                 {L"-y", L"-i", L"in.flac", L"-ss", L"0.00", L"-vn", L"-ar", L"96000", L"-ac", L"2",
                  L"-c:a", L"pcm_s24le", L"-f", L"wav", L"file:w.wav"}},
        TWavCase{"EightBits",
                 {"in.wav", 0.0, -1.0, -1, 1, "w.wav", 22050, 8},
                 L"-y -i \"in.wav\" -ss 0.00 -vn -ar 44100 -ac 1 -f wav \"w.wav\"",
                 {L"-y", L"-i", L"in.wav", L"-ss", L"0.00", L"-vn", L"-ar", L"22050", L"-ac", L"1",
                  L"-c:a", L"pcm_u8", L"-f", L"wav", L"file:w.wav"}}),
    [](const auto& test) { return std::string(test.param.name); });

// 46000 is 1900 from 44100 and 2000 from 48000, so it goes down; 47000 goes up. Rates beyond
// either end take the end, 8000 or 48000. Zero and negative rates give 0, which stands for no rate
// asked for and must not turn into 8000.
TEST(LameRateTest, TheNearestRateTheEncoderWrites) {
    const struct {
        int rate;
        int nearest;
    } cases[] = {{0, 0},         {-5, 0},        {4000, 8000},   {8000, 8000},
                 {11025, 11025}, {20000, 22050}, {22050, 22050}, {44100, 44100},
                 {46000, 44100}, {47000, 48000}, {96000, 48000}, {192000, 48000}};
    for (const auto& c : cases)
        EXPECT_EQ(audio::NearestLameSampleRate(c.rate), c.nearest) << c.rate;
    // The command carries the nearest rate, settled before the encoder runs.
    const audio::TLameCommand command =
        audio::BuildLameCommand({128000, 96000, 2, "in.wav", "out.mp3"});
    EXPECT_EQ(command.text,
              L"--nohist -b 128 --resample 48 -m s \"in.wav\" \"out.mp3\" --add-id3v2 ");
}

// A PCM codec settles the depth by itself, even with sample format -1. For the other lossless
// codecs the sample format decides: FLAC gives 24 with 32-bit samples and 16 with 16-bit ones. A
// lossy codec gets 16 although it decodes to float, so the format must not be asked before the
// kind of codec is known.
TEST(WavDepthTest, TheDepthThatLosesNothingOfTheInput) {
    // The values follow FFmpeg's AVSampleFormat, where planar layouts have numbers of their own:
    // 16-bit samples are 1 or 6, 32-bit ones 2 or 7. Both layouts must lead to the same depth.
    constexpr int kU8 = 0, kS16 = 1, kS32 = 2, kFloatPlanar = 8, kS16Planar = 6, kS32Planar = 7;
    const struct {
        int codec;
        int sampleFormat;
        int bits;
    } cases[] = {
        {ORV_MEDIA_CODEC_ID_PCM_U8, kU8, 8},
        {ORV_MEDIA_CODEC_ID_PCM_S16LE, kS16, 16},
        {ORV_MEDIA_CODEC_ID_PCM_S24LE, kS32, 24},
        {ORV_MEDIA_CODEC_ID_PCM_S32LE, kS32, 24},  // the compressor reads at most 24
        {ORV_MEDIA_CODEC_ID_PCM_F32LE, 3, 24},     // 32-bit float
        {ORV_MEDIA_CODEC_ID_PCM_F64LE, 4, 24},
        {ORV_MEDIA_CODEC_ID_PCM_S24LE, -1, 24},  // the codec alone tells
        {ORV_MEDIA_CODEC_ID_FLAC, kS32, 24},
        {ORV_MEDIA_CODEC_ID_FLAC, kS16, 16},
        {ORV_MEDIA_CODEC_ID_ALAC, kS32Planar, 24},
        {ORV_MEDIA_CODEC_ID_APE, kS16Planar, 16},
        {ORV_MEDIA_CODEC_ID_WAVPACK, kU8, 8},
        {ORV_MEDIA_CODEC_ID_PCM_BLURAY, kS32, 24},
        {ORV_MEDIA_CODEC_ID_FLAC, -1, 16},           // nothing tells: 16
        {ORV_MEDIA_CODEC_ID_AAC, kFloatPlanar, 16},  // lossy: 16
        {ORV_MEDIA_CODEC_ID_MP3, kFloatPlanar, 16},
        {ORV_MEDIA_CODEC_ID_UNKNOWN, -1, 16},
    };
    for (const auto& c : cases)
        EXPECT_EQ(audio::WavBitsForInput(c.codec, c.sampleFormat), c.bits)
            << c.codec << " " << c.sampleFormat;
}

// The APE road passes the host's rate and the input's depth on unchanged. The MP3 road moves the
// rate to one the encoder writes, 96000 to 48000, and lowers 24 bits to 16. A host rate of 0 stays
// 0 on both, so the input's rate is kept.
TEST(WavDepthTest, EachRoadGetsARateAndDepthItTakes) {
    const struct {
        TORVAudioFormatType format;
        int hostRate;
        int inputBits;
        int rate;
        int bits;
    } cases[] = {
        {ORV_AUDIO_FORMAT_APE, 0, 24, 0, 24},  // the input's rate and depth
        {ORV_AUDIO_FORMAT_APE, 22050, 8, 22050, 8},
        {ORV_AUDIO_FORMAT_APE, 96000, 16, 96000, 16},
        {ORV_AUDIO_FORMAT_MP3, 0, 24, 0, 16},  // the MP3 encoder is lossy: 16 bits
        {ORV_AUDIO_FORMAT_MP3, 22050, 16, 22050, 16},
        {ORV_AUDIO_FORMAT_MP3, 96000, 16, 48000, 16},  // the nearest the encoder writes
    };
    for (const auto& c : cases) {
        // The conditional picks one of two functions and then calls it, which compiles only while
        // both have matching signatures.
        const audio::TWavFormat format =
            (c.format == ORV_AUDIO_FORMAT_MP3 ? audio::Mp3WavFormat : audio::ApeWavFormat)(
                c.hostRate, c.inputBits);
        EXPECT_EQ(format.sampleRate, c.rate) << c.format << " " << c.hostRate;
        EXPECT_EQ(format.bitsPerSample, c.bits) << c.format << " " << c.hostRate;
    }
}

// The codec range is closed at both ends: 0x10000 and 0x10017 pass, their neighbours 0xFFFF and
// 0x10018 do not. The container name must match exactly, so "WAV" and "wav " with a trailing space
// are refused, and a codec within the range is not enough when the container is "avi".
TEST(DirectRoadTest, OnlyPcmInAWavFileGoesStraightToTheEncoder) {
    const struct {
        int codec;
        const char* format;
        bool direct;
    } cases[] = {{0x10000, "wav", true},  {0x10017, "wav", true},  {0x10005, "wav", true},
                 {0xFFFF, "wav", false},  {0x10018, "wav", false}, {86017, "wav", false},
                 {0x10000, "avi", false}, {0x10000, "WAV", false}, {0x10000, "wav ", false},
                 {0x10000, "", false}};
    for (const auto& c : cases)
        EXPECT_EQ(audio::IsDirectEncoderInput(c.codec, c.format), c.direct)
            << c.codec << " " << c.format;
}

}  // namespace
