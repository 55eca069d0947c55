// The audio pre-pass as the process road's first stage: Save returns while it runs, it decodes
// only the interval, its end starts the converter tool, Close during it leaves nothing, and its
// failure is the conversion's. Whole conversions with the installed tool, judged by ffprobe and
// by the loudness of the output's audio where the input's sound starts.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "conversion/process_road.h"
#include "conversion_fixture.h"
#include "process/process_probe.h"
#include "support/stand_in_tool.h"

namespace conversion_test {
namespace {

using process_test::HasChildren;

// When the input's tone starts; silence before.
constexpr double kToneStart = 3.0;

// Six seconds of stereo 24-bit PCM at 48 kHz, silent until kToneStart and a tone after, with a
// small picture unless `audioOnly`.
fs::path SilenceThenTone(const std::string& name, bool audioOnly = false) {
    const std::string audio =
        "-f lavfi -i \"aevalsrc=if(gte(t\\,3)\\,0.5*sin(2*PI*440*t)\\,0):s=48000:d=6\" -ac 2 "
        "-c:a pcm_s24le";
    if (audioOnly) return fixtures::Media(name, audio);
    return fixtures::Media(
        name, "-f lavfi -i testsrc=size=160x120:rate=25:duration=6 " + audio + " -c:v mpeg4");
}
fs::path Mov24() { return SilenceThenTone("prepass_s24.mov"); }
fs::path Mkv24() { return SilenceThenTone("prepass_s24.mkv"); }
fs::path Wav24() { return SilenceThenTone("prepass_s24.wav", true); }

double NumberOf(const nlohmann::json& object, const char* key) {
    if (!object.contains(key)) return -1.0;
    const nlohmann::json& value = object[key];
    return value.is_string() ? std::atof(value.get<std::string>().c_str()) : value.get<double>();
}

// The loudest sample of the audio between `from` and `to` seconds, in dB (-200 for silence).
double PeakDb(const fs::path& file, double from, double to) {
    const std::string text =
        fixtures::Run(fixtures::Tool("ffmpeg") + " -nostdin -hide_banner -nostats -i " +
                      fixtures::Quoted(file) + " -af atrim=start=" + std::to_string(from) +
                      ":end=" + std::to_string(to) + ",volumedetect -f null - 2>&1");
    const std::size_t at = text.find("max_volume: ");
    if (at == std::string::npos) return 1000.0;  // no audio there: no answer either way
    const std::string value = text.substr(at + 12);
    return value.rfind("-inf", 0) == 0 ? -200.0 : std::atof(value.c_str());
}

class PrePassStageTest : public ConversionTest {
  protected:
    TProcessStage Stage() const {
        const auto* road = dynamic_cast<const CProcessRoad*>(m_object->Road());
        return road ? road->Stage() : TProcessStage::kNone;
    }

    // A converter tool in its own directory that records each command line in calls.txt and
    // runs the installed tool; for the pre-pass (the run that writes into the temporary
    // directory) it first waits for the file "go", then fails with the text of the file "fail"
    // when there is one, writes nothing when there is the file "empty", else runs and keeps a
    // copy of the WAV file as prepass.wav.
    void InstallGatedTool() {
        const std::string real = stand_in::Text(fixtures::ToolPath("ffmpeg"));
        const fs::path toolDir = m_dir / "tools";
        const auto in = [&](const char* name) { return stand_in::Text(m_dir / name); };
        const std::string prePass = "?last-in=" + in("tmp");
        using stand_in::Line;
        stand_in::Install(
            toolDir / "ffmpeg",
            {Line({"append-args", in("calls.txt")}),
             // Bounded, so that a Save that waits for the pre-pass still ends.
             Line({prePass, "wait-for", in("go"), "30"}),
             Line({prePass, "?exists=" + in("fail"), "say-file", in("fail")}),
             Line({prePass, "?exists=" + in("fail"), "exit", "1"}),
             Line({prePass, "?exists=" + in("empty"), "exit", "0"}), Line({prePass, "run", real}),
             Line({prePass, "copy-last", in("prepass.wav")}),
             Line({prePass, "touch", in("prepass-done")}), Line({prePass, "exit", "status"}),
             Line({"run", real}), Line({"exit", "status"})});
        m_savedToolsDir = std::getenv("MURAVEL_TOOLS_DIR") ? std::getenv("MURAVEL_TOOLS_DIR") : "";
        ::setenv("MURAVEL_TOOLS_DIR", toolDir.c_str(), 1);
    }
    void TearDown() override {
        if (m_savedToolsDir.empty())
            ::unsetenv("MURAVEL_TOOLS_DIR");
        else
            ::setenv("MURAVEL_TOOLS_DIR", m_savedToolsDir.c_str(), 1);
        ConversionTest::TearDown();
    }
    void Release() const { std::ofstream(m_dir / "go") << ""; }

    // The converter tool's runs that mapped streams: the conversions, not the pre-pass.
    std::vector<std::string> Conversions() const {
        std::ifstream file(m_dir / "calls.txt");
        std::vector<std::string> runs;
        for (std::string line; std::getline(file, line);)
            if (line.find(" -map ") != std::string::npos) runs.push_back(line);
        return runs;
    }

    void AskForMpeg4AndAac() {
        ASSERT_EQ(m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_MPEG4, 160, 120, 25, 200000),
                  S_OK);
        ASSERT_EQ(m_object->SetOutputAudioFormat(ORV_AUDIO_FORMAT_AAC, 96000, 44100, 2), S_OK);
    }

    std::string m_savedToolsDir;
};

TEST_F(PrePassStageTest, SaveReturnsBeforeThePrePassHasRunWhichDecodesTheIntervalOnly) {
    InstallGatedTool();
    ASSERT_EQ(OpenFile(Mov24()), S_OK);
    AskForMpeg4AndAac();
    ASSERT_EQ(m_object->SetTimeInterval(2.0, 3.0), S_OK);
    ASSERT_EQ(Save(Output("out.mp4")), S_OK);

    // The pre-pass waits for "go", which only comes now.
    EXPECT_FALSE(fs::exists(m_dir / "prepass-done"));
    EXPECT_EQ(Stage(), TProcessStage::kPrePass);
    double time = -5.0;
    TORVConverterErrorCode code = ORV_CONVERTER_ERROR_INTERNAL;
    ASSERT_EQ(m_object->GetTimeProcessedEx(&time, &code), S_OK);
    EXPECT_GE(time, 0.0);
    EXPECT_EQ(code, ORV_CONVERTER_ERROR_SUCCESS);
    EXPECT_TRUE(Conversions().empty());

    Release();
    const TPollResult result = PollToEnd();
    ASSERT_TRUE(result.ended);
    EXPECT_TRUE(result.codes.empty());
    EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_SUCCESS);
    for (std::size_t i = 1; i < result.times.size(); ++i)
        EXPECT_GE(result.times[i], result.times[i - 1]) << "poll " << i;
    EXPECT_EQ(Conversions().size(), 1u);
    EXPECT_EQ(Stage(), TProcessStage::kNone);
    EXPECT_TRUE(TempDirectoryEmpty());

    // The pre-pass wrote the interval's three seconds, not the input's six.
    const std::vector<nlohmann::json> wav = StreamsOf(Probe(m_dir / "prepass.wav"), "audio");
    ASSERT_EQ(wav.size(), 1u);
    EXPECT_NEAR(NumberOf(wav[0], "duration"), 3.0, 0.05);
    EXPECT_EQ(NumberOf(wav[0], "bits_per_sample"), 24);
    const std::vector<nlohmann::json> audio = StreamsOf(Probe(Output("out.mp4")), "audio");
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_NEAR(NumberOf(audio[0], "duration"), 3.0, 0.1);
}

TEST_F(PrePassStageTest, CloseDuringThePrePassLeavesNothing) {
    InstallGatedTool();
    ASSERT_EQ(OpenFile(Mov24()), S_OK);
    AskForMpeg4AndAac();
    ASSERT_EQ(Save(Output("out.mp4")), S_OK);
    EXPECT_EQ(Stage(), TProcessStage::kPrePass);
    EXPECT_FALSE(TempDirectoryEmpty());  // the WAV file's name is taken

    EXPECT_EQ(m_object->Close(), S_OK);
    EXPECT_FALSE(HasChildren());
    EXPECT_TRUE(TempDirectoryEmpty());
    EXPECT_FALSE(fs::exists(m_dir / "prepass-done"));
    EXPECT_TRUE(Conversions().empty());
    // Nothing at the output's name nor beside it.
    for (const auto& entry : fs::directory_iterator(m_dir)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "tools" || name == "tmp" || name == "calls.txt") << name << " is left";
    }
    double time = 0;
    TORVConverterErrorCode code = ORV_CONVERTER_ERROR_INTERNAL;
    EXPECT_EQ(m_object->GetTimeProcessedEx(&time, &code), S_OK);
    EXPECT_EQ(time, -1.0);
    EXPECT_EQ(code, ORV_CONVERTER_ERROR_SUCCESS);
    EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_SUCCESS);
}

TEST_F(PrePassStageTest, AFailedPrePassEndsTheConversionWithItsCode) {
    const struct {
        const char* name;
        const char* marker;  // the file that makes the pre-pass fail
        const char* text;    // what it prints
        TORVConverterErrorCode expected;
    } cases[] = {
        {"ExitsWithoutAWord", "fail", "", ORV_CONVERTER_ERROR_UNKNOWN},
        {"CannotReadTheInput", "fail", "in.mov: Invalid data found when processing input\n",
         ORV_CONVERTER_ERROR_DECODE_FAILED},
        {"WritesNoSamples", "empty", "", ORV_CONVERTER_ERROR_DECODE_FAILED},
    };
    InstallGatedTool();
    Release();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(m_dir / "fail");
        fs::remove(m_dir / "empty");
        fs::remove(m_dir / "calls.txt");
        std::ofstream(m_dir / c.marker) << c.text;
        ASSERT_EQ(OpenFile(Mov24()), S_OK);
        AskForMpeg4AndAac();
        ASSERT_EQ(Save(Output("out.mp4")), S_OK);
        const TPollResult result = PollToEnd();
        ASSERT_TRUE(result.ended);
        EXPECT_EQ(result.codes, std::vector<TORVConverterErrorCode>{c.expected});
        EXPECT_EQ(LastError(), c.expected);
        // The converter tool never ran, and nothing is left.
        EXPECT_TRUE(Conversions().empty());
        EXPECT_FALSE(fs::exists(Output("out.mp4")));
        EXPECT_FALSE(HasChildren());
        EXPECT_TRUE(TempDirectoryEmpty());
        EXPECT_EQ(m_object->Close(), S_OK);
    }
}

struct TWholeCase {
    const char* name;
    fs::path (*input)();
    TORVVideoFormatType video;
    TORVAudioFormatType audio;
    const char* output;
    double start;
    double length;  // -1: to the end
    double expectedDuration;
    int expectedRate;
    int expectedBits;  // bits_per_raw_sample; 0 where the codec has none (AAC)
};

void PrintTo(const TWholeCase& c, std::ostream* out) { *out << c.name; }

class PrePassConversionTest : public ConversionTest,
                              public ::testing::WithParamInterface<TWholeCase> {};

TEST_P(PrePassConversionTest, TheOutputHoldsTheIntervalWithItsSoundInStep) {
    const TWholeCase& c = GetParam();
    ASSERT_EQ(OpenFile(c.input()), S_OK);
    if (c.video == ORV_VIDEO_FORMAT_UNKNOWN)
        ASSERT_EQ(m_object->SetOutputVideoFormat(c.video, 0, 0, 0, 0), S_OK);
    else
        ASSERT_EQ(m_object->SetOutputVideoFormat(c.video, 160, 120, 25, 200000), S_OK);
    if (c.audio == ORV_AUDIO_FORMAT_AAC)
        ASSERT_EQ(m_object->SetOutputAudioFormat(c.audio, 96000, 44100, 2), S_OK);
    else
        ASSERT_EQ(m_object->SetOutputAudioFormat(c.audio, 0, 0, 0), S_OK);
    ASSERT_EQ(m_object->SetTimeInterval(c.start, c.length), S_OK);
    const fs::path output = Output(c.output);
    ASSERT_EQ(Save(output), S_OK);
    const TPollResult result = PollToEnd();
    ASSERT_TRUE(result.ended);
    EXPECT_TRUE(result.codes.empty());
    EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_SUCCESS);
    EXPECT_TRUE(TempDirectoryEmpty());

    const nlohmann::json probe = Probe(output);
    const std::vector<nlohmann::json> audio = StreamsOf(probe, "audio");
    ASSERT_EQ(audio.size(), 1u) << output;
    EXPECT_EQ(NumberOf(audio[0], "sample_rate"), c.expectedRate);
    if (c.expectedBits != 0) {
        EXPECT_EQ(NumberOf(audio[0], "bits_per_raw_sample"), c.expectedBits);
    }
    EXPECT_NEAR(NumberOf(probe["format"], "duration"), c.expectedDuration, 0.1);
    EXPECT_NEAR(NumberOf(audio[0], "duration"), c.expectedDuration, 0.1);
    const std::vector<nlohmann::json> video = StreamsOf(probe, "video");
    if (c.video != ORV_VIDEO_FORMAT_UNKNOWN) {
        ASSERT_EQ(video.size(), 1u);
        EXPECT_NEAR(NumberOf(video[0], "duration"), c.expectedDuration, 0.1);
        EXPECT_NEAR(NumberOf(audio[0], "start_time"), NumberOf(video[0], "start_time"), 0.05);
    }
    // The input's sound starts at kToneStart: in the output, that many seconds after the start.
    const double toneAt = kToneStart - c.start;
    EXPECT_LT(PeakDb(output, 0.0, toneAt - 0.25), -50.0);
    EXPECT_GT(PeakDb(output, toneAt + 0.25, c.expectedDuration - 0.25), -20.0);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, PrePassConversionTest,
    ::testing::Values(TWholeCase{"MovWhole", Mov24, ORV_VIDEO_FORMAT_MPEG4, ORV_AUDIO_FORMAT_AAC,
                                 "a.mp4", 0.0, -1.0, 6.0, 44100, 0},
                      TWholeCase{"MovInterval", Mov24, ORV_VIDEO_FORMAT_MPEG4, ORV_AUDIO_FORMAT_AAC,
                                 "b.mp4", 2.0, 3.0, 3.0, 44100, 0},
                      TWholeCase{"MkvInterval", Mkv24, ORV_VIDEO_FORMAT_MPEG4, ORV_AUDIO_FORMAT_AAC,
                                 "c.mp4", 1.5, 3.0, 3.0, 44100, 0},
                      TWholeCase{"MkvAudioIntervalToFlac", Mkv24, ORV_VIDEO_FORMAT_UNKNOWN,
                                 ORV_AUDIO_FORMAT_FLAC, "d.flac", 2.0, 3.0, 3.0, 48000, 24},
                      TWholeCase{"WavWholeToFlac", Wav24, ORV_VIDEO_FORMAT_UNKNOWN,
                                 ORV_AUDIO_FORMAT_FLAC, "e.flac", 0.0, -1.0, 6.0, 48000, 24},
                      TWholeCase{"WavIntervalToEndToFlac", Wav24, ORV_VIDEO_FORMAT_UNKNOWN,
                                 ORV_AUDIO_FORMAT_FLAC, "f.flac", 2.5, -1.0, 3.5, 48000, 24}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace conversion_test
