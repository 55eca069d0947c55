// The converter object's settings as the input of the command-line builder.
#include "conversion/command_line.h"
#include "converter/video_converter.h"
#include "platform/text.h"

namespace {

std::wstring Wide(const com::CBstr& text) { return platform::Utf16ToWideLossy(text.View()); }

std::wstring OptionValue(const COptionsHolder& options, const wchar_t* name) {
    return options.With([name](const TOptionsMap& map) {
        const auto option = map.find(name);
        return option == map.end() ? std::wstring() : option->second;
    });
}

}  // namespace

std::vector<std::wstring> CVideoConverter::BuildConverterArguments(
    conversion::ToolDialect dialect, unsigned threadCount, const conversion::TGeometry& geometry) {
    conversion::TConversionCommandInput input;
    input.videoFormat = m_nOutputVideoFormat;
    input.videoFrameRate = m_dOutputVideoFrameRate;
    input.videoBitrate = m_nOutputVideoBitrate;
    input.audioFormat = m_nOutputAudioFormat;
    input.audioBitrate = m_nOutputAudioBitrate;
    input.audioSampleRate = m_nOutputAudioSampleRate;
    input.audioChannels = m_nOutputAudioChannels;
    input.startOffset = m_dStartOffset;
    input.intervalDuration = m_dIntervalDuration;
    input.inputVideoStreamIndex = m_nInputVideoStreamIndex;
    input.inputAudioStreamIndex = m_nInputAudioStreamIndex;
    input.inputFileName = Wide(m_bstrInputFileName);
    input.inputContainerName = Wide(m_bstrOriginalFileFormat);
    input.inputVideoCodecName = Wide(m_bstrOriginalVideoCodec);
    input.inputVideoBitrate = m_nOriginalVideoBitrate;
    input.inputVideoCodecId = static_cast<TORVMediaCodecType>(m_nOriginalVideoCodecId);
    input.inputAudioCodecName = Wide(m_bstrOriginalAudioCodec);
    input.inputAudioBitrate = m_nOriginalAudioBitrate;
    input.inputAudioCodecId = static_cast<TORVMediaCodecType>(m_nOriginalAudioCodecId);
    input.extendedMode = !m_outputStreams.audio.empty() || !m_outputStreams.video.empty();
    input.inputVideoStreamCount = static_cast<int>(m_inputStreams.video.size());
    input.outputVideoStreamCount = static_cast<int>(m_outputStreams.video.size());
    input.inputAudioStreams = m_inputStreams.audio;
    input.outputAudioStreams = m_outputStreams.audio;
    input.prePassWavPath = m_strAudioWavFile;
    input.sameQuality = IsOptionTrue(OptionValue(m_videoOptions, kSameVideoQualityOption));
    input.additionalCommandLine = OptionValue(m_videoOptions, kAdditionalCmdLineOption);
    input.threadCount = static_cast<int>(threadCount);
    input.geometry = geometry;
    input.outputFileName = Wide(m_bstrOutputFileName);

    const conversion::TConversionCommand command = conversion::BuildConversionCommand(input);
    m_nOutputVideoBitrate = command.outputVideoBitrate;
    return conversion::RenderArguments(command, dialect);
}
