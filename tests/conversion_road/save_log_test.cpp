// The log of a conversion, through the in-tree bridge.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bridge_fixture.h"
#include "com/bstr.h"
#include "conversion_fixture.h"
#include "converter/video_converter.h"
#include "muravel/guids.h"

namespace conversion_test {
namespace {

// Runs whole conversions with the log bridge installed and compares the log lines they leave with
// the lines expected. Create sets up the bridge and the converter, a test drives Open, the output
// settings, Save and polling or Close, and InOrder then searches the log. The log is read after
// the calls that write to it, so a line still to come would count as missing. The reference to the
// converter stays in m_face until TearDown.
class SaveLogTest : public logging_test::BridgeFixture {
  protected:
    // The bridge and the level come before CreateInstance, because the logger binds the bridge
    // when an object is made. The tests never release the pointer returned here; TearDown gives up
    // the reference held in m_face.
    CVideoConverter* Create() {
        logging_test::InstallBridge(m_commonFiles, logging_test::BuiltBridge());
        SetBridgeLevel(5);
        void* face = nullptr;
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning a pointer cannot do.
        EXPECT_EQ(CVideoConverter::CreateInstance(IID_IVideoConverter6, &face), S_OK);
        m_face = static_cast<IVideoConverter6*>(face);
        return CVideoConverter::FromUnknown(m_face);
    }
    void TearDown() override {
        // Null when a test ended before Create. The converter is released first, while the fixture
        // it logs through still stands.
        if (m_face) m_face->Release();
        BridgeFixture::TearDown();
    }
    // True when the lines holding `parts` appear in this order (each line contains its part).
    bool InOrder(const std::vector<std::wstring>& parts) const {
        // One copy serves the whole search, so the iterators stay valid even if the log grows
        // meanwhile.
        const std::vector<std::wstring> lines = LogLines();
        auto line = lines.begin();
        for (const std::wstring& part : parts) {
            // The search goes on from the line after the last match, so other lines may stand in
            // between. That is why the short part "4 Execute " can mean the command line: by then
            // "4 Execute Created", which contains it too, has been passed.
            line = std::find_if(line, lines.end(), [&](const std::wstring& text) {
                return text.find(part) != std::wstring::npos;
            });
            if (line == lines.end()) {
                // Names the first part not found and stops there, since the parts after it have no
                // starting point. The caller's EXPECT_TRUE then adds the place in the test.
                ADD_FAILURE() << "missing, or out of order: " << platform::WideToUtf8Lossy(part);
                return false;
            }
            // Without this step one line could serve two parts; the MP3 case lists "4 Execute "
            // twice and needs two separate lines for it.
            ++line;
        }
        return true;
    }

    // The reference CreateInstance handed out, owned by the fixture; null until Create.
    IVideoConverter6* m_face = nullptr;
};

TEST_F(SaveLogTest, AConversionLogsItsSettingsCommandLineAndEnd) {
    CVideoConverter* converter = Create();
    ASSERT_EQ(converter->Open(Name(H264Clip()).Get()), S_OK);
    // 640 with the keep-aspect flag; a 4:3 input into the 16:9 frame of an AVI is corrected.
    ASSERT_EQ(converter->SetOutputVideoFormat(ORV_VIDEO_FORMAT_MSMPEG4V2, 0x40000000 | 640, 360, 25,
                                              400000),
              S_OK);
    ASSERT_EQ(converter->SetOutputAudioFormat(ORV_AUDIO_FORMAT_MP3, 96000, 44100, 2), S_OK);
    const fs::path output = m_dir / "logged.avi";
    ASSERT_EQ(converter->Save(Name(output).Get()), S_OK);
    double time = 0;
    TORVConverterErrorCode code = ORV_CONVERTER_ERROR_SUCCESS;
    // A time of -1.0 marks the end of the conversion, and a failing poll also leaves the loop. The
    // polling is part of the test, for the line "[GetTimeProcessedEx] Convert Success" is expected
    // below.
    while (converter->GetTimeProcessedEx(&time, &code) == S_OK && time != -1.0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(converter->Close(), S_OK);

    // The corrected width follows from the input's 4:3 at the requested height: 360 * 4 / 3 = 480,
    // narrower than the 640 asked for.
    EXPECT_TRUE(InOrder({
        L"4 CVT 1,7,28,1228Save " + output.wstring(),
        L"4 CVT Input audio and video streams:1 1 Extended output audio and video streams: 0 0",
        L"4 CVT Extended conversion mode: no",
        L"4 CVT SameVideoQualityAsSource: 0",
        L"4 Execute Created",
        L"4 CVT OutputVideoFormat: Is keep aspecttrue, Format: 1, Width: 640, Height: 360",
        L"4 CVT OutputAudioFormat: Format: 1, Bitrate: 96000, SampleRate: 44100, Channels: 2",
        L"4 CVT OutTimeInterval: 0",
        L"4 CVT Input Display Aspect Ratio: 4:3",
        L"4 CVT Output Display Aspect Ratio: 640:360",
        L"4 CVT Corrected videoOutputWidth:480, videoOutputHeight: 360",
        L"4 Execute ",  // the command line as it runs
        L"5 CVT ",      // the tool's banner
        L"4 CVT [+++TET: ",
        L"4 CVT [GetTimeProcessedEx] Convert Success",
        L"4 Execute [CExecute] ~CExecute",
    }));
}

TEST_F(SaveLogTest, CloseOfARunningConversionLogsCancel) {
    CVideoConverter* converter = Create();
    // Thirty seconds of video keep the tool busy, so that Close comes while it still runs.
    ASSERT_EQ(converter->Open(Name(Clip("road_long.mp4", "-c:v libx264 -preset ultrafast -c:a aac",
                                        "320x240", 30))
                                  .Get()),
              S_OK);
    ASSERT_EQ(converter->Save(Name(m_dir / "cancelled.mp4").Get()), S_OK);
    EXPECT_EQ(converter->Close(), S_OK);
    double time = 0;
    // This poll has to come before the log is checked: the last part expected below is the answer
    // to a poll made after the conversion is gone.
    EXPECT_EQ(converter->GetTimeProcessed(&time), S_OK);
    EXPECT_EQ(time, -1.0);
    EXPECT_TRUE(InOrder({L"4 CVT Cancel", L"4 Execute [CExecute] ~CExecute",
                         L"4 CVT [GetTimeProcessedEx] 'pEXE' is null. Finished?"}));
}

// The audio roads through their WAV stage: each stage announces itself, in order.
TEST_F(SaveLogTest, TheAudioRoadsLogTheirStagesInOrder) {
    const struct {
        TORVAudioFormatType format;
        int setting;  // the bit rate, or the compression setting of APE
        const char* output;
        std::vector<std::wstring> lines;
    } cases[] = {
        {ORV_AUDIO_FORMAT_MP3,
         96000,
         "logged.mp3",
         {L"4 CVT Try to SaveToMp3()", L"4 CVT Try to SaveToWav()", L"4 Execute ",
          L"4 CVT [GetMp3Progress] Wav-conversion was finished. Try launch lame.", L"4 Execute ",
          L"4 CVT [GetMp3Progress] Convert Success"}},
        {ORV_AUDIO_FORMAT_APE,
         1,
         "logged.ape",
         {L"4 CVT Try to SaveToApe()", L"4 Execute ",
          L"4 CVT [GetMonkeyProgress] Conversion to WAV finished."}},
    };
    CVideoConverter* converter = Create();
    // One converter and one log serve both cases. The first part of each list names that case's
    // own stage, so the search for the second case starts from its own lines.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        ASSERT_EQ(converter->Open(Name(H264Clip()).Get()), S_OK);
        // With no video format asked for, the audio format alone decides which stages run.
        ASSERT_EQ(converter->SetOutputVideoFormat(ORV_VIDEO_FORMAT_UNKNOWN, 0, 0, 0, 0), S_OK);
        ASSERT_EQ(converter->SetOutputAudioFormat(c.format, c.setting, 44100, 2), S_OK);
        ASSERT_EQ(converter->Save(Name(m_dir / c.output).Get()), S_OK);
        double time = 0;
        TORVConverterErrorCode code = ORV_CONVERTER_ERROR_SUCCESS;
        while (converter->GetTimeProcessedEx(&time, &code) == S_OK && time != -1.0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(code, ORV_CONVERTER_ERROR_SUCCESS);
        EXPECT_TRUE(fs::exists(m_dir / c.output));
        EXPECT_TRUE(InOrder(c.lines));
    }
}

// Save's refusals say why, at the failure level.
TEST_F(SaveLogTest, SaveLogsWhyItRefusesAnOutput) {
    CVideoConverter* converter = Create();
    // A copy of its own, because the first case aims the output at the input and the shared clip
    // must not be at stake.
    const fs::path input = m_dir / "in.mp4";
    fs::copy_file(H264Clip(), input);
    const struct {
        fs::path output;
        std::wstring line;
    } cases[] = {
        {input, L"2 CVT The output is the input file: " + input.wstring()},
        {m_dir / "missing" / "out.mp4",
         L"2 CVT The output's directory is missing or may not be written: " +
             (m_dir / "missing" / "out.mp4").wstring()},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(converter->Open(Name(input).Get()), S_OK);
        EXPECT_EQ(converter->Save(Name(c.output).Get()), E_FAIL);
        // The request is logged at level 4 before the reason at level 2. Both lines carry the full
        // output or input path, which ties them to this case.
        EXPECT_TRUE(InOrder({L"4 CVT 1,7,28,1228Save " + c.output.wstring(), c.line}));
    }
}

// A missing encoder is named in the log with every place it was looked for.
TEST_F(SaveLogTest, AMissingEncoderIsNamedWithThePlacesLookedIn) {
    // Only the converter tool can be found.
    const fs::path tools = m_dir / "only-ffmpeg";
    fs::create_directories(tools);
#ifdef _WIN32
    // No symbolic links without a privilege: a copy of the tool with the libraries it loads.
    const fs::path ffmpeg = fixtures::ToolPath("ffmpeg");
    for (const auto& entry : fs::directory_iterator(ffmpeg.parent_path()))
        if (entry.path() == ffmpeg || entry.path().extension() == ".dll")
            fs::copy_file(entry.path(), tools / entry.path().filename());
#else
    const std::string ffmpeg = fixtures::ToolPath("ffmpeg").string();
    // Cuts line ends off the path: in "/usr/bin/ffmpeg\n" the last other character has index 14,
    // so 15 characters are kept. A link to the uncut text would point nowhere.
    fs::create_symlink(ffmpeg.substr(0, ffmpeg.find_last_not_of("\r\n") + 1), tools / "ffmpeg");
#endif
    const char* oldPath = std::getenv("PATH");
    // The text is copied now because setenv may invalidate what getenv returned. From here on the
    // old pointers only tell whether the variable was set.
    const std::string savedPath = oldPath ? oldPath : "";
    const char* oldTools = std::getenv("MURAVEL_TOOLS_DIR");
    const std::string savedTools = oldTools ? oldTools : "";
    ::setenv("PATH", tools.c_str(), 1);
    ::unsetenv("MURAVEL_TOOLS_DIR");

    CVideoConverter* converter = Create();
    const fs::path wav = fixtures::Media("road_pcm.wav",
                                         "-f lavfi -i sine=sample_rate=44100:duration=1 -ac 2 "
                                         "-c:a pcm_s16le");
    // EXPECT and not ASSERT until the environment is restored: a fatal failure would return at
    // once and leave the narrowed PATH to the tests that follow in this process.
    EXPECT_EQ(converter->Open(Name(wav).Get()), S_OK);
    EXPECT_EQ(converter->SetOutputVideoFormat(ORV_VIDEO_FORMAT_UNKNOWN, 0, 0, 0, 0), S_OK);
    EXPECT_EQ(converter->SetOutputAudioFormat(ORV_AUDIO_FORMAT_MP3, 128000, 44100, 2), S_OK);
    converter->Save(Name(m_dir / "out.mp3").Get());
    double time = 0;
    TORVConverterErrorCode code = ORV_CONVERTER_ERROR_SUCCESS;
    // At most 1000 polls 5 ms apart, some five seconds, so the lines that restore the environment
    // are reached even if the end is never reported.
    for (int i = 0; i < 1000 && converter->GetTimeProcessedEx(&time, &code) == S_OK && time != -1.0;
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    ::setenv("PATH", savedPath.c_str(), 1);
    // Put back only if it was set before; otherwise it stays unset, which is not the same as set
    // to an empty text.
    if (oldTools) ::setenv("MURAVEL_TOOLS_DIR", savedTools.c_str(), 1);
    const std::vector<std::wstring> lines = LogLines();
    const std::wstring tail = L" was not found; looked in: ";
    const auto missing = std::find_if(lines.begin(), lines.end(), [&](const std::wstring& line) {
        // A result of 0 means the line begins with this text, so the level and the tool's name
        // have to match as well.
        return line.find(L"2 CVT The tool lame" + tail) == 0;
    });
    // The lambda runs only when the assertion fails, and then prints the whole log.
    ASSERT_NE(missing, lines.end()) << [&] {
        std::string all;
        for (const std::wstring& line : lines) all += platform::WideToUtf8Lossy(line) + "\n";
        return all;
    }();
    // The narrowed directory in the line shows that the search used the PATH of this test and
    // reported it.
    EXPECT_NE(missing->find(L", PATH=" + tools.wstring()), std::wstring::npos) << *missing;
}

}  // namespace
}  // namespace conversion_test
