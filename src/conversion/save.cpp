// Save: checks the output formats, chooses the road and starts the conversion.
#include <algorithm>

#include "conversion/converter_tool.h"
#include "com/com_guard.h"
#include "converter/video_converter.h"
#include "logging/log_record.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "process/execute.h"

namespace {

// A linear search; an empty list contains no format, so every output checked against it is
// refused.
template <typename Format>
bool Contains(const std::vector<Format>& list, Format format) {
    return std::find(list.begin(), list.end(), format) != list.end();
}

}  // namespace

// The order matters: the old run is closed and its flags cleared first, then the output settings
// are settled, then checked, and only then is a road started. A refused format therefore returns
// E_FAIL before any conversion begins, with the reason in m_lastError.
HRESULT CVideoConverter::Save(BSTR outFileName) {
    return ComGuard([&]() -> HRESULT {
        m_lastError.Set(ORV_CONVERTER_ERROR_SUCCESS);
        m_nDecodeErrorCount = 0;
        Close();
        if (LogEnabled(4))
            Log(4) << kComponentVersionText << L"Save " << com::BstrView(outFileName);
        // Close gives up on a busy object after a while; no old runner may outlive a Save.
        m_pExecute.reset();
        // Both flags belong to one run. FinalPoll reads them, so values left from the last run
        // would skip or falsify the verdict on this one.
        m_bToolStartFailed = false;
        m_bRunJudged = false;

        m_bstrOutputFileName = com::CBstr(com::BstrView(outFileName));

        const std::size_t nInA = m_inputStreams.audio.size();
        const std::size_t nInV = m_inputStreams.video.size();
        const std::size_t nOutA = m_outputStreams.audio.size();
        const std::size_t nOutV = m_outputStreams.video.size();
        // One added output stream is enough for extended mode, where the stream options replace
        // the plain output members. Otherwise those members are used as they stand.
        const bool extended = nOutA > 0 || nOutV > 0;
        if (LogEnabled(4)) {
            Log(4) << L"Input audio and video streams:" << nInA << L" " << nInV
                   << L" Extended output audio and video streams: " << nOutA << L" " << nOutV;
            Log(4) << L"Extended conversion mode: " << (extended ? L"yes" : L"no");
        }
        if (extended) {
            // Video is written only when the input has some, too. Only the first output stream's
            // options are read; further ones have no effect here.
            if (nOutV > 0 && nInV > 0) {
                const TORVVideoStreamOptions& video = m_outputStreams.video.front().options;
                m_nOutputVideoFormat = video.nFormatType;
                m_nOutputVideoWidth = video.nWidth;
                m_nOutputVideoHeight = video.nHeight;
                m_nOutputVideoBitrate = video.nBitRate;
                m_nInputVideoStreamIndex = video.nIndex;
                m_dOutputVideoFrameRate = video.dFrameRate;
            } else {
                SetNoOutputVideo();
            }
            if (nOutA > 0 && nInA > 0) {
                const TORVAudioStreamOptions& audio = m_outputStreams.audio.front().options;
                m_nOutputAudioFormat = audio.nFormatType;
                m_nOutputAudioBitrate = audio.nBitRate;
                m_nOutputAudioSampleRate = audio.nSampleRate;
                // At most two channels are taken from the options: 6 becomes 2, and 1 stays 1. A
                // four-channel source changes this again below.
                m_nOutputAudioChannels = std::min(audio.nChannels, 2);
                m_nInputAudioStreamIndex = audio.nIndex;
                // The source stream is found by its nIndex, not by its place in the list. When no
                // entry matches, the m_nOriginal members are left unchanged.
                const auto input =
                    std::find_if(m_inputStreams.audio.begin(), m_inputStreams.audio.end(),
                                 [&](const TAudioStreamEntry& entry) {
                                     return entry.options.nIndex == audio.nIndex;
                                 });
                if (input != m_inputStreams.audio.end()) {
                    m_nOriginalAudioSampleRate = input->options.nSampleRate;
                    m_nOriginalAudioChannels = input->options.nChannels;
                    m_nOriginalAudioBitrate = input->options.nBitRate;
                    m_nOriginalAudioCodecId = input->options.nNativeFormatType;
                    m_bstrOriginalAudioCodec = com::CBstr(
                        platform::WideToUtf16Lossy(platform::AnsiToWide(input->codecName)));
                    // A source of four channels keeps all four, whatever the options asked for: a
                    // request for 2 becomes 4 here.
                    if (input->options.nChannels == 4) m_nOutputAudioChannels = 4;
                }
            } else {
                SetNoOutputAudio();
            }
        }

        // ORV_VIDEO_FORMAT_UNKNOWN stands for no video output, so it is not looked up in the list.
        // The audio check below works the same way.
        if (m_nOutputVideoFormat != ORV_VIDEO_FORMAT_UNKNOWN &&
            !Contains(m_supportedVideoFormats, m_nOutputVideoFormat)) {
            if (LogEnabled(2))
                Log(2) << L"Unsupported video format or codec "
                       << static_cast<int>(m_nOutputVideoFormat);
            m_lastError.Set(ORV_CONVERTER_ERROR_UNSUPPORTED_CODEC);
            return E_FAIL;
        }
        if (m_nOutputAudioFormat != ORV_AUDIO_FORMAT_UNKNOWN &&
            !Contains(m_supportedAudioFormats, m_nOutputAudioFormat)) {
            if (LogEnabled(2))
                Log(2) << L"Unsupported audio format or codec "
                       << static_cast<int>(m_nOutputAudioFormat);
            m_lastError.Set(ORV_CONVERTER_ERROR_UNSUPPORTED_CODEC);
            return E_FAIL;
        }

        // FinalPoll subtracts this from the tick count to log how long the run took, so it is set
        // before a road starts.
        m_dwStartTime = platform::TickCountMs();
        // An option missing from the map counts as false. The result is only logged here.
        const bool sameQuality = m_videoOptions.With([](const TOptionsMap& map) {
            const auto option = map.find(kSameVideoQualityOption);
            return option != map.end() && IsOptionTrue(option->second);
        });
        if (LogEnabled(4)) Log(4) << L"SameVideoQualityAsSource: " << (sameQuality ? 1 : 0);

        // The MP3 and APE roads return S_OK once their call is back, while the converter tool's
        // road passes on its own result.
        switch (ChooseRoad()) {
            case TConversionRoad::Mp3:
                if (LogEnabled(4)) Log(4) << L"Try to SaveToMp3()";
                SaveToMp3();
                return S_OK;
            case TConversionRoad::Ape:
                if (LogEnabled(4)) Log(4) << L"Try to SaveToApe()";
                SaveToApe(m_bstrOutputFileName);
                return S_OK;
            // The GPU road plugs in here; until it exists the converter tool serves its outputs,
            // too.
            case TConversionRoad::Gpu:
            case TConversionRoad::Process:
                break;
        }
        return SaveWithConverterTool();
    });
}

// Audio-only MP3 and APE outputs have roads of their own, and GetTimeProcessedEx repeats these two
// tests to find the matching progress source. Any other audio-only output ends at Process, because
// the unknown video format is not among the GPU formats.
CVideoConverter::TConversionRoad CVideoConverter::ChooseRoad() {
    if (m_nOutputVideoFormat == ORV_VIDEO_FORMAT_UNKNOWN) {
        if (m_nOutputAudioFormat == ORV_AUDIO_FORMAT_APE) return TConversionRoad::Ape;
        if (m_nOutputAudioFormat == ORV_AUDIO_FORMAT_MP3) return TConversionRoad::Mp3;
    }
    // The GPU road also needs the GPU library to report a GPU; that check comes with the road.
    constexpr TORVVideoFormatType kGpuFormats[] = {
        ORV_VIDEO_FORMAT_FLV,       ORV_VIDEO_FORMAT_H264_MAIN,     ORV_VIDEO_FORMAT_H264_BASELINE,
        ORV_VIDEO_FORMAT_H264_HIGH, ORV_VIDEO_FORMAT_H264_PSP_HARD, ORV_VIDEO_FORMAT_H264_PSP_LITE};
    // All three must hold: the GPU is allowed, it is usable, and the video format is in the list.
    if (m_bGpuAllowed && m_bGpuUsable &&
        std::find(std::begin(kGpuFormats), std::end(kGpuFormats), m_nOutputVideoFormat) !=
            std::end(kGpuFormats))
        return TConversionRoad::Gpu;
    return TConversionRoad::Process;
}
