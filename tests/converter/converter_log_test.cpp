#include <string>
#include <vector>

#include "bridge_fixture.h"
#include "converter/video_converter.h"
#include "muravel/guids.h"

namespace {

class ConverterLogTest : public logging_test::BridgeFixture {
  protected:
    IVideoConverter4* Create() {
        logging_test::InstallBridge(m_commonFiles, logging_test::BuiltBridge());
        void* face = nullptr;
        EXPECT_EQ(CVideoConverter::CreateInstance(IID_IVideoConverter4, &face), S_OK);
        return static_cast<IVideoConverter4*>(face);
    }
};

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
    converter->Release();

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
