// The process road: the converter tool converts the input in a child process, optionally after
// an audio pre-pass that decodes the input audio into a temporary WAV file.
#include <algorithm>

#include "conversion/converter_tool.h"
#include "conversion/geometry.h"
#include "conversion/pre_pass_command.h"
#include "converter/video_converter.h"
#include "logging/log_record.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "process/execute.h"

namespace {

constexpr std::int32_t kKeepAspectFlag = 0x40000000;
constexpr std::int32_t kWidthFlagsMask = 0x00FFFFFF;

unsigned ThreadCount() {
    const unsigned processors = platform::ProcessorCount();
    return processors > 1 && processors < 8 ? processors + 1 : processors;
}

std::wstring Wide(const com::CBstr& text) { return platform::Utf16ToWideLossy(text.View()); }

}  // namespace

bool CVideoConverter::HasPrePassWav() const {
    return m_nInputAudioStreamIndex != -1 &&
           conversion::IsPrePassCodec(static_cast<TORVMediaCodecType>(m_nOriginalAudioCodecId)) &&
           !m_strAudioWavFile.empty();
}

void CVideoConverter::RemovePrePassWav() {
    if (!HasPrePassWav()) return;
    platform::DeleteFile(platform::WideToUtf8Lossy(m_strAudioWavFile));
    m_strAudioWavFile.clear();
}

void CVideoConverter::RunAudioPrePass() {
    if (m_nInputAudioStreamIndex == -1 || m_nOutputAudioFormat == ORV_AUDIO_FORMAT_UNKNOWN ||
        !conversion::IsPrePassCodec(static_cast<TORVMediaCodecType>(m_nOriginalAudioCodecId)))
        return;
    if (LogEnabled(4)) Log(4) << L"Use QCELP patch";
    const TConverterTool tool = FindConverterTool(m_videoOptions);
    const std::optional<std::filesystem::path> wav =
        platform::CreateUniqueTempFile(platform::TempDirectory(), "ORV");
    if (!wav) return;
    const std::wstring wavPath = platform::AnsiToWide(wav->native());
    {
        // Synchronous: the runner keeps the tool's unread output from filling the pipe.
        CExecute prePass(tool.path, true, true);
        prePass.Run(ArgumentsFor(
            tool.dialect,
            conversion::BuildPrePassCommand(Wide(m_bstrInputFileName), m_nOutputAudioChannels,
                                            m_nOutputAudioSampleRate, wavPath)));
    }
    m_strAudioWavFile = wavPath;
}

HRESULT CVideoConverter::SaveWithConverterTool() {
    unsigned threadCount = ThreadCount();
    m_conversionState.Set(1);
    RunAudioPrePass();
    const TConverterTool tool = FindConverterTool(m_videoOptions);
    m_pExecute = std::make_unique<CExecute>(tool.path, true, false);

    const bool keepAspect = (m_nOutputVideoWidth & kKeepAspectFlag) != 0;
    m_nOutputVideoWidth &= kWidthFlagsMask;
    if (m_nOutputVideoWidth == 0) m_nOutputVideoWidth = m_nOriginalVideoWidth;
    if (m_nOutputVideoHeight == 0) m_nOutputVideoHeight = m_nOriginalVideoHeight;
    if (LogEnabled(4)) {
        Log(4) << L"OutputVideoFormat: Is keep aspect" << (keepAspect ? L"true" : L"false")
               << L", Format: " << static_cast<int>(m_nOutputVideoFormat) << L", Width: "
               << m_nOutputVideoWidth << L", Height: " << m_nOutputVideoHeight << L", FrameRate: "
               << m_dOutputVideoFrameRate << L", Bitrate:" << m_nOutputVideoBitrate;
        Log(4) << L"OutputAudioFormat: Format: " << static_cast<int>(m_nOutputAudioFormat)
               << L", Bitrate: " << m_nOutputAudioBitrate << L", SampleRate: "
               << m_nOutputAudioSampleRate << L", Channels: " << m_nOutputAudioChannels;
        Log(4) << L"OutTimeInterval: " << m_dStartOffset << L", Duration " << m_dIntervalDuration;
    }
    if (m_nOutputVideoWidth < 176 || m_nOutputVideoHeight < 144) threadCount = 1;

    const conversion::TGeometry geometry =
        conversion::ComputeGeometry(m_nOutputVideoFormat, m_nOutputVideoWidth, m_nOutputVideoHeight,
                                    m_nOriginalVideoDARx, m_nOriginalVideoDARy);
    if (LogEnabled(4))
        for (const std::wstring& line : conversion::GeometryLogLines(geometry)) Log(4) << line;
    m_nOutputVideoWidth = geometry.width;
    m_nOutputVideoHeight = geometry.height;
    if (m_dOutputVideoFrameRate == 0.0 && m_dOriginalVideoFrameRate > 30.0)
        m_dOutputVideoFrameRate = 30.0;

    const std::vector<std::wstring> arguments =
        BuildConverterArguments(tool.dialect, threadCount, geometry);
    std::vector<std::string> utf8;
    bool convertible = true;
    for (const std::wstring& argument : arguments) {
        std::optional<std::string> text = platform::WideToUtf8(argument);
        convertible = convertible && text;
        utf8.push_back(text.value_or(std::string()));
    }
    if (!convertible || !platform::FitsArgumentLimits(tool.path, utf8)) {
        // Nothing is started for a command line the system cannot pass on whole.
        if (LogEnabled(2)) Log(2) << L"The command line of the converter tool is too long";
        m_pExecute.reset();
        RemovePrePassWav();
        m_conversionState.Set(0);
        m_lastError.Set(ORV_CONVERTER_ERROR_INTERNAL);
        return E_FAIL;
    }
    m_bToolStartFailed = !m_pExecute->Run(arguments);
    return S_OK;
}
