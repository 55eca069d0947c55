// The MP3 road's start: the WAV stage, or the encoder straight away for a PCM WAV input, and the
// encoder's launch and its temporary result.
#include <algorithm>
#include <string>

#include "audio/mp3/lame_command.h"
#include "audio/mp3/road_files.h"
#include "converter/video_converter.h"
#include "logging/log_record.h"
#include "platform/files.h"
#include "process/execute.h"
#include "process/tool_location.h"

void CVideoConverter::SaveToMp3() {
    if (LogEnabled(5)) Log(5) << L"<== SaveToMp3";
    // Names of an earlier conversion belong to files that are gone; Close must not find them.
    m_bstrWavFileName = com::CBstr();
    m_dTimeProcessed = 0.0;
    const bool direct = audio::IsDirectEncoderInput(
        m_nOriginalAudioCodecId, platform::WideToUtf8Lossy(audio::Wide(m_bstrOriginalFileFormat)));
    if (direct) {
        if (LogEnabled(4)) Log(4) << L"Try to LaunchLame()";
        if (LaunchLame(m_bstrInputFileName, m_bstrOutputFileName))
            m_conversionState.Set(1);
        else if (LogEnabled(2))
            Log(2) << L"Failed to LaunchLame()";
    } else {
        if (LogEnabled(4)) Log(4) << L"Try to SaveToWav()";
        if (SaveToWav(m_bstrWavFileName))
            m_conversionState.Set(2);
        else if (LogEnabled(2))
            Log(2) << L"Failed to SaveToWav()";
    }
    if (LogEnabled(5)) Log(5) << L"==> SaveToMp3";
}

bool CVideoConverter::LaunchLame(com::CBstr input, com::CBstr output) {
    m_strTempFileName.clear();
    const std::u16string_view outputName = output.View();
    if (std::any_of(outputName.begin(), outputName.end(), [](char16_t c) { return c > 0x7F; }))
        MakeTempFileName();

    m_pExecute = std::make_unique<CExecute>(FindTool("lame"), true, false);
    m_pExecute->echoOutput = true;

    audio::TLameSettings settings;
    settings.bitrate = m_nOutputAudioBitrate;
    settings.sampleRate = m_nOutputAudioSampleRate;
    settings.channels = m_nOutputAudioChannels;
    settings.inputPath = audio::Wide(input);
    settings.outputPath = m_strTempFileName.empty() ? audio::Wide(output) : m_strTempFileName;
    if (m_pExecute->Run(audio::BuildLameCommand(settings).args)) return true;

    // Nothing runs: no runner stays, and no empty temporary file may become the output.
    m_bToolStartFailed = true;
    m_pExecute.reset();
    if (!m_strTempFileName.empty()) platform::DeleteFile(audio::FilePath(m_strTempFileName));
    m_strTempFileName.clear();
    return false;
}

void CVideoConverter::MakeTempFileName() {
    const std::optional<std::filesystem::path> unique =
        platform::CreateUniqueTempFile(platform::TempDirectory(), "orv");
    // The empty file stays; the encoder writes over it.
    m_strTempFileName = unique ? audio::WideName(*unique) : std::wstring();
}

bool CVideoConverter::MoveTempFileToOutput() {
    if (m_strTempFileName.empty()) return true;
    const std::filesystem::path temporary = audio::FilePath(m_strTempFileName);
    bool placed = true;
    if (!m_bstrOutputFileName.View().empty() && platform::IsRegularFile(temporary)) {
        const std::filesystem::path output = audio::FilePath(m_bstrOutputFileName);
        // A name without a directory goes to the current directory.
        const std::filesystem::path directory = output.parent_path();
        if (!directory.empty() && !platform::IsDirectory(directory))
            platform::CreateDirectories(directory);
        placed = platform::MoveFile(temporary, output) || platform::CopyFile(temporary, output);
    }
    if (!placed) {
        // The temporary file is the only copy of the result: it stays where it is.
        if (LogEnabled(2))
            Log(2) << L"The MP3 file could not be placed at the output path; it stays at "
                   << m_strTempFileName;
        return false;
    }
    if (platform::IsRegularFile(temporary)) platform::DeleteFile(temporary);
    return true;
}
