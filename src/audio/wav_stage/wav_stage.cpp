/*
 * Runs the converter tool as a child that decodes the input's audio to WAV, either into a
 * temporary file or into a pipe that an encoder reads meanwhile. SaveToWav and StreamWav both go
 * through StartTool, which settles stream, channels and depth from the job and starts the run. The
 * road then polls GetWavProgress for as long as it returns kRunning; the poll that finds the tool
 * ended reads its remaining text, judges the result and drops the run. The job, the error counter
 * and the time line are references shared with the road, so what is changed here is seen there.
 */
#include "audio/wav_stage/wav_stage.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "audio/wav_stage/wav_format.h"
#include "audio/wav_stage/wav_stage_command.h"
#include "conversion/converter_tool.h"
#include "conversion/error_text.h"
#include "conversion/output_judgement.h"
#include "conversion/output_length.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "process/console_text.h"

namespace audio {

namespace {

// A line of the tool's closing output ends at a line break or after this many bytes.
constexpr std::size_t kLongestLine = 1025;
constexpr std::int32_t kMostWavChannels = 2;

}  // namespace

std::filesystem::path FilePath(std::u16string_view name) { return platform::Utf16Path(name); }

std::wstring WideName(const std::filesystem::path& path) { return platform::PathWide(path); }

CWavStage::CWavStage(TConversionJob& job, const TRoadContext& context,
                     conversion::CErrorTextCounter& errors, double& timeProcessed,
                     TWavFormatRule wavFormat)
    : m_job(job),
      m_context(context),
      m_errors(errors),
      m_dTimeProcessed(timeProcessed),
      m_wavFormat(wavFormat) {}

bool CWavStage::SaveToWav(com::CBstr& wavFileName) {
    const std::optional<std::filesystem::path> unique =
        platform::CreateUniqueTempFile(platform::TempDirectory(), "orv");
    if (!unique) {
        // Nothing can run without its WAV file; the road's first poll says so.
        MURAVEL_LOG(m_context.log, kLevelFailure)
            << L"No temporary WAV file can be made in " << WideName(platform::TempDirectory());
        m_startFailure = ORV_CONVERTER_ERROR_INTERNAL;
        m_nStage = TWavStageState::kCurrent;
        return false;
    }
    // Only the name is wanted: the tool makes its own file under that name with .wav added, and
    // the placeholder would otherwise stay behind.
    platform::DeleteFile(*unique);
    m_wavPath = *unique;
    m_wavPath += ".wav";
    wavFileName = com::CBstr(platform::PathUtf16(m_wavPath));
    return StartTool(platform::PathUtf8(m_wavPath), nullptr);
}

bool CWavStage::StreamWav(std::shared_ptr<platform::ChildPipe> pipe) {
    // Set before StartTool, which reads it to send the WAV to standard output instead of a file;
    // the polls read it later to choose how to report time and judge the end.
    m_bStreamed = true;
    return StartTool(std::string(), std::move(pipe));
}

bool CWavStage::StartTool(const std::string& wavPath, std::shared_ptr<platform::ChildPipe> stream) {
    const bool extended = !m_job.outputStreams.audio.empty();
    if (extended) {
        MURAVEL_LOG(m_context.log, kLevelStep) << L"Extended conversion mode (WAV) is set";
        const TORVAudioStreamOptions& audio = m_job.outputStreams.audio.front().options;
        m_job.output.m_nOutputAudioFormat = audio.nFormatType;
        m_job.output.m_nOutputAudioBitrate = audio.nBitRate;
        m_job.output.m_nOutputAudioSampleRate = audio.nSampleRate;
        // A choice of 6 channels becomes 2; 0 stays 0 and falls back below to the input's channel
        // count.
        m_job.output.m_nOutputAudioChannels = std::min(audio.nChannels, kMostWavChannels);
        m_job.input.m_nInputAudioStreamIndex = audio.nIndex;
        // The count recorded for the chosen stream replaces the job's, so that the fallback below
        // speaks of the stream really taken; with no match the old count stays.
        const auto input = std::find_if(
            m_job.input.m_inputStreams.audio.begin(), m_job.input.m_inputStreams.audio.end(),
            [&](const TAudioStreamEntry& entry) { return entry.options.nIndex == audio.nIndex; });
        if (input != m_job.input.m_inputStreams.audio.end())
            m_job.input.m_nOriginalAudioChannels = input->options.nChannels;
    }

    const TConverterTool tool = FindConverterTool(m_job.toolDialectOption, m_context.log);
    m_pExecute = std::make_unique<conversion::CToolRun>(
        tool.path, conversion::ConverterToolMarkers(), m_context.log);
    if (stream) m_pExecute->WriteOutputTo(std::move(stream));

    TWavStageSettings settings;
    settings.inputName = m_job.inputFileName;
    settings.startOffset = m_job.output.m_dStartOffset;
    settings.intervalDuration = m_job.output.m_dIntervalDuration;
    // A stream is named to the tool only in extended mode and when there are several to choose
    // from; else mapStreamIndex stays -1 and the tool chooses.
    if (extended && m_job.input.m_inputStreams.audio.size() > 1 &&
        m_job.input.m_nInputAudioStreamIndex != -1)
        settings.mapStreamIndex = m_job.input.m_nInputAudioStreamIndex;
    settings.channels = m_job.output.m_nOutputAudioChannels != 0
                            ? m_job.output.m_nOutputAudioChannels
                            : m_job.input.m_nOriginalAudioChannels;
    settings.wavPath = wavPath;
    settings.toStandardOutput = m_bStreamed;
    // The depth comes from what Open recorded of the stream taken.
    std::int32_t codecId = m_job.input.m_nOriginalAudioCodecId;
    // -1 matches no sample format, so when the stream is not in the list a lossless codec gets 16
    // bits.
    std::int32_t sampleFormat = -1;
    const auto taken =
        std::find_if(m_job.input.m_inputStreams.audio.begin(),
                     m_job.input.m_inputStreams.audio.end(), [&](const TAudioStreamEntry& e) {
                         return e.options.nIndex == m_job.input.m_nInputAudioStreamIndex;
                     });
    if (taken != m_job.input.m_inputStreams.audio.end()) {
        codecId = taken->options.nNativeFormatType;
        sampleFormat = taken->options.nSampleFormat;
    }
    const TWavFormat format =
        m_wavFormat(m_job.output.m_nOutputAudioSampleRate, WavBitsForInput(codecId, sampleFormat));
    settings.sampleRate = format.sampleRate;
    settings.bitsPerSample = format.bitsPerSample;
    MURAVEL_LOG(m_context.log, kLevelStep)
        << L"WAV stage: "
        << (format.sampleRate > 0 ? std::to_wstring(format.sampleRate) : L"input's") << L" Hz, "
        << format.bitsPerSample << L" bits";

    // Set whatever Start returns: after a failed start m_pExecute is still there, and the next
    // poll judges it as a run that has ended.
    m_nStage = TWavStageState::kCurrent;
    return m_pExecute->Start(ArgumentsFor(tool.dialect, BuildWavStageCommand(settings)));
}

TWavProgress CWavStage::GetWavProgress(double* pdTimeProcessed, TORVConverterErrorCode* pnCode) {
    if (!m_pExecute) {
        m_nStage = TWavStageState::kNotCurrent;
        // Handed out once: the exchange clears it, and later polls without a run return kFailed
        // and leave *pnCode alone.
        if (m_startFailure != ORV_CONVERTER_ERROR_SUCCESS) {
            *pnCode = std::exchange(m_startFailure, ORV_CONVERTER_ERROR_SUCCESS);
            m_context.lastError.Set(*pnCode);
        }
        return TWavProgress::kFailed;
    }
    if (m_pExecute->Running()) {
        const std::string_view chunk = m_pExecute->ReadChunk();
        auto seconds = static_cast<std::int64_t>(m_dTimeProcessed);
        // A time past the input's duration is dropped and the last one stays: with 60 s of input,
        // 75 changes nothing.
        if (const std::optional<std::int64_t> found = FindProgressTime(chunk))
            if (static_cast<double>(*found) <= m_job.input.m_dDuration) seconds = *found;
        // The whole seconds are stored unhalved; the caller of a file run gets half by integer
        // division, so 7 gives 3, while a stream gives 7.
        m_dTimeProcessed = static_cast<double>(seconds);
        *pdTimeProcessed = static_cast<double>(m_bStreamed ? seconds : seconds / 2);
        return TWavProgress::kRunning;
    }

    // The tool has ended: what it printed last tells whether it failed, line by line.
    std::string rest;
    m_pExecute->Drain([&](std::string_view chunk) {
        rest.append(chunk);
        return true;
    });
    bool failed = false;
    for (std::size_t start = 0; start < rest.size();) {
        std::size_t end = rest.find_first_of("\r\n", start);
        // The break must lie within the first 1025 bytes: at offset 1024 the line has 1024 bytes
        // and the break is skipped; at offset 1025 the line is cut there and the next one starts
        // at the break and is empty.
        const bool broken = end != std::string::npos && end - start < kLongestLine;
        if (!broken) end = std::min(start + kLongestLine, rest.size());
        const std::string line = rest.substr(start, end - start);
        start = broken ? end + 1 : end;
        if (IsBlankText(line)) continue;
        const std::optional<TORVConverterErrorCode> code =
            ClassifyErrorText(line.c_str(), line.size());
        if (!code) {
            m_errors.Forgive();
            continue;
        }
        const bool ends = m_errors.Count(*code, pnCode);
        // A decode error alone does not fail the run: it does so only when the shared counter says
        // to end. Any other recognised error fails it at once, though the loop goes on reading
        // lines until the counter ends it.
        if (*code != ORV_CONVERTER_ERROR_DECODE_FAILED || ends) failed = true;
        if (ends) break;
    }
    // A run that no text explains can still have failed: a tool that could not be started, one
    // that ended with a non-zero status, or one that wrote no WAV file.
    if (!failed && *pnCode == ORV_CONVERTER_ERROR_SUCCESS) {
        TORVConverterErrorCode failure = m_pExecute->JudgeEnd(m_bStreamed ? nullptr : &m_wavPath);
        if (failure != ORV_CONVERTER_ERROR_SUCCESS) {
            MURAVEL_LOG(m_context.log, kLevelFailure)
                << L"The WAV stage failed; exit status " << m_pExecute->ExitCode();
            failure = conversion::JudgeInputOfFailedRun(failure, m_job, m_context.log);
            failure = conversion::JudgeChangedInput(
                failure, platform::Utf8Path(m_job.inputFileName),
                conversion::PromisedLengths(m_job, false), m_context.log);
        } else if (!m_bStreamed && (failure = conversion::JudgeOutputMedia(
                                        m_wavPath, false, true)) != ORV_CONVERTER_ERROR_SUCCESS) {
            // An input that yields no sound (damaged, or an interval past its end) stops here.
            MURAVEL_LOG(m_context.log, kLevelFailure) << L"The WAV stage wrote no samples";
            failure = conversion::JudgeInputOfFailedRun(failure, m_job, m_context.log);
        }
        if (failure != ORV_CONVERTER_ERROR_SUCCESS) {
            *pnCode = failure;
            m_context.lastError.Set(failure);
            failed = true;
        }
    }
    // The exit status is read above, before the run goes. A further poll would find no run and
    // return kFailed, so the road must act on this answer and not ask again.
    m_pExecute.reset();
    m_nStage = TWavStageState::kNotCurrent;
    // A file is the first half of the time line; a stream's encoder is about to end as well.
    if (!m_bStreamed) {
        // For 200 s of input this is 100, where the encoder's half begins.
        m_dTimeProcessed = m_job.input.m_dDuration * 0.5;
    } else if (!failed) {
        // The last progress line comes with the end of a short stream, which no poll may have
        // seen running: the whole interval is in the encoder's hands.
        if (const std::optional<std::int64_t> found = FindProgressTime(rest))
            if (static_cast<double>(*found) <= m_job.input.m_dDuration)
                m_dTimeProcessed = std::max(m_dTimeProcessed, static_cast<double>(*found));
    }
    return failed ? TWavProgress::kFailed : TWavProgress::kFinished;
}

// Without a run there is nothing to cancel, so a second call does nothing. m_nStage stays as it
// is, and a poll after a cancelled run returns kFailed without setting a code.
void CWavStage::Stop() {
    if (!m_pExecute) return;
    m_pExecute->Cancel();
    m_pExecute.reset();
}

}  // namespace audio
