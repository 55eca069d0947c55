/*
 * Compares the exact lines a converter logs through the bridge, and their order, with expected
 * text that starts with the line's level. Each test sets the bridge level, creates a converter,
 * drives it through its COM interface, releases it and only then reads the log. The level decides
 * which lines appear: 6 lets the construction and destruction lines through, 4 leaves the setting
 * lines, and 2 leaves just the failures.
 */
#include <string>
#include <vector>

#include "bridge_fixture.h"
#include "com/bstr.h"
#include "converter/video_converter.h"
#include "media_fixtures.h"
#include "muravel/guids.h"
#include "platform/text.h"

namespace {

class ConverterLogTest : public logging_test::BridgeFixture {
  protected:
    // The bridge is installed before the instance is created, because the constructor already logs
    // a line. The caller owns the returned reference and must release it; a failed creation
    // records a test failure and returns null, hence the ASSERT_NE in the tests.
    IVideoConverter4* Create() {
        logging_test::InstallBridge(m_commonFiles, logging_test::BuiltBridge());
        void* face = nullptr;
        EXPECT_EQ(CVideoConverter::CreateInstance(IID_IVideoConverter4, &face), S_OK);
        return static_cast<IVideoConverter4*>(face);
    }
};

// The numeric fields all differ, so a log line that swapped two of them, such as id 7 and index
// 99, would not match.
TORVVideoStreamOptions VideoRequest() {
    TORVVideoStreamOptions options{};
    options.nId = 7;
    options.nIndex = 99;
    options.nWidth = 640;
    options.nHeight = 480;
    options.nBitRate = 800000;
    options.dFrameRate = 25.0;
    options.nPixelFormat = 3;
    options.nNativeFormatType = 28;
    options.nFormatType = ORV_VIDEO_FORMAT_H264_HIGH;
    return options;
}

}  // namespace

TEST_F(ConverterLogTest, WritesTheSettingLinesBeforeTheChecks) {
    SetBridgeLevel(6);
    IVideoConverter4* converter = Create();
    ASSERT_NE(converter, nullptr);
    // Stream id -2 is refused, yet both of this call's lines are expected in the log, which proves
    // that logging comes before validation.
    EXPECT_EQ(converter->AddOutputVideoFormat(-2, VideoRequest()), E_INVALIDARG);
    TORVAudioStreamOptions audio{};
    audio.nId = 1;
    audio.nIndex = 2;
    audio.nBitRate = 128000;
    audio.nSampleRate = 44100;
    audio.nChannels = 2;
    audio.nSampleFormat = 8;
    audio.nNativeFormatType = 86018;
    audio.nFormatType = ORV_AUDIO_FORMAT_AAC;
    EXPECT_EQ(converter->AddOutputAudioFormat(1, audio), S_OK);
    EXPECT_EQ(converter->ClearOutputAudioFormats(), S_OK);
    // This drops the last reference, so the destructor's line is in the log before it is read.
    converter->Release();

    // The text is matched to the character, spacing included. Rates are shown in whole thousands:
    // 800000 gives 800 Kb/s, and 44100 gives 44 Khz with the remainder dropped.
    const std::vector<std::wstring> expected = {
        L"6 CVT Enter CVideoConverter::CVideoConverter",
        L"4 CVT Set output video format",
        L"4 CVT input stream id: -2 id: 7 index: 99 format type:31 640x480 800 Kb/s 800000 "
        L"25.0000 fps, pixel format: 3 native format type: 28",
        L"4 CVT Set output audio format",
        L"4 CVT input stream id: 1 id: 1 index: 2format type: 0 128 Kbt/s 44 Khz 2 ch  sample "
        L"format: 8 native format type: 86018",
        L"4 CVT Clear output audio formats",
        L"6 CVT ~CVideoConverter",
    };
    EXPECT_EQ(LogLines(), expected);
}

TEST_F(ConverterLogTest, LinesAboveTheBridgeLevelAreNotWritten) {
    SetBridgeLevel(4);
    IVideoConverter4* converter = Create();
    ASSERT_NE(converter, nullptr);
    EXPECT_EQ(converter->ClearOutputVideoFormats(), S_OK);
    converter->Release();
    EXPECT_EQ(LogLines(), std::vector<std::wstring>{L"4 CVT Clear output video formats"});
}

TEST_F(ConverterLogTest, SaveRefusesSettingsItCannotWriteWithOneFailureLineEach) {
    // Each row has one reason for refusal. In the last, the width 0x40000000 | 640 must be
    // reported as plain 640.
    struct {
        LONG video, width, height, audio;
        TORVConverterErrorCode code;
        const wchar_t* line;
    } const cases[] = {
        {99, 320, 240, ORV_AUDIO_FORMAT_AAC, ORV_CONVERTER_ERROR_UNSUPPORTED_CODEC,
         L"2 CVT Unsupported video format or codec 99"},
        {ORV_VIDEO_FORMAT_MPEG4, 320, 240, 77, ORV_CONVERTER_ERROR_UNSUPPORTED_CODEC,
         L"2 CVT Unsupported audio format or codec 77"},
        {ORV_VIDEO_FORMAT_MPEG4, 320, 240, ORV_AUDIO_FORMAT_WAV,
         ORV_CONVERTER_ERROR_UNSUPPORTED_CODEC,
         L"2 CVT The container of video format 0 cannot hold audio format 9"},
        // The keep-aspect flag is no part of the size.
        {ORV_VIDEO_FORMAT_H263, 0x40000000 | 640, 480, ORV_AUDIO_FORMAT_AAC,
         ORV_CONVERTER_ERROR_INVALID_PRESET, L"2 CVT The video format 3 cannot encode 640x480"},
    };
    const std::filesystem::path input =
        fixtures::Media("h264_aac.mp4",
                        "-f lavfi -i testsrc=size=320x240:rate=25:duration=2 "
                        "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 "
                        "-c:v libx264 -preset ultrafast -c:a aac");
    // At level 2 the level 4 lines from the setters stay out, leaving one line per refused Save.
    SetBridgeLevel(2);
    IVideoConverter4* converter = Create();
    ASSERT_NE(converter, nullptr);
    const com::CBstr inputName(*platform::Utf8ToUtf16(input.string()));
    const com::CBstr outputName(*platform::Utf8ToUtf16((m_dir / "refused.mp4").string()));
    ASSERT_EQ(converter->Open(inputName.Get()), S_OK);
    void* errors = nullptr;
    ASSERT_EQ(converter->QueryInterface(IID_IVideoConverter5, &errors), S_OK);
    std::vector<std::wstring> expected;
    for (const auto& refusal : cases) {
        // Both setters accept even unusable values; the refusal comes from Save.
        ASSERT_EQ(converter->SetOutputVideoFormat(refusal.video, refusal.width, refusal.height,
                                                  25.0, 400000),
                  S_OK);
        ASSERT_EQ(converter->SetOutputAudioFormat(refusal.audio, 96000, 44100, 2), S_OK);
        EXPECT_EQ(converter->Save(outputName.Get()), E_FAIL) << refusal.line;
        TORVConverterErrorCode code = ORV_CONVERTER_ERROR_SUCCESS;
        EXPECT_EQ(static_cast<IVideoConverter5*>(errors)->GetConverterLastError(&code), S_OK);
        EXPECT_EQ(code, refusal.code) << refusal.line;
        expected.emplace_back(refusal.line);
    }
    // QueryInterface added a reference of its own, released separately from the one Create
    // returned.
    static_cast<IVideoConverter5*>(errors)->Release();
    converter->Release();
    EXPECT_EQ(LogLines(), expected);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "refused.mp4"));
}
