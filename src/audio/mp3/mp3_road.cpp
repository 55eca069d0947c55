#include "audio/mp3/mp3_road.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <system_error>

#include "audio/mp3/id3v2_file.h"
#include "audio/mp3/lame_command.h"
#include "audio/mp3/lame_progress.h"
#include "conversion/output_judgement.h"
#include "conversion/output_length.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "platform/process.h"
#include "platform/text.h"
#include "process/tool_location.h"

namespace {

conversion::TConsoleMarkers EncoderMarkers() {
    return {{audio::kLameTableHead}, audio::kLameSummary};
}

const wchar_t* TagName(TTagKind kind) {
    switch (kind) {
        case TTagKind::kTitle:
            return L"title";
        case TTagKind::kArtist:
            return L"artist";
        case TTagKind::kAlbum:
            return L"album";
        case TTagKind::kComment:
            return L"comment";
        case TTagKind::kYear:
        case TTagKind::kTrack:
            break;
    }
    return L"tag";
}

}  // namespace

CMp3Road::CMp3Road(TConversionJob job, TRoadContext context)
    : CWavStageRoad(std::move(job), context, audio::Mp3WavFormat) {}

CMp3Road::~CMp3Road() = default;

bool CMp3Road::EncodesInputFile() const {
    return audio::IsDirectEncoderInput(m_job.input.m_nOriginalAudioCodecId,
                                       m_job.input.m_bstrOriginalFileFormat.value_or(""));
}

void CMp3Road::SaveToMp3() {
    MURAVEL_LOG(m_context.log, kLevelDetail) << L"<== SaveToMp3";
    // The encoder writes beside the output (Save has checked that its directory takes files).
    const std::filesystem::path output = platform::Utf8Path(m_job.outputFileName);
    std::error_code outputError;
    if (!m_end.StageOutput(output, &outputError)) {
        MURAVEL_LOG(m_context.log, kLevelFailure)
            << L"No file can be written beside the output " << m_job.outputFileName << L": "
            << outputError.message();
        m_end.DeferFailure(ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME);
        MURAVEL_LOG(m_context.log, kLevelDetail) << L"==> SaveToMp3";
        return;
    }
    m_bstrStagedFileName = com::CBstr(platform::PathUtf16(m_end.StagedPath()));
    if (EncodesInputFile()) {
        MURAVEL_LOG(m_context.log, kLevelStep) << L"Try to LaunchLame()";
        if (LaunchLame(m_job.inputFileName, m_bstrStagedFileName))
            m_conversionState.Set(TConversionState::kRunning);
        else
            MURAVEL_LOG(m_context.log, kLevelFailure) << L"Failed to LaunchLame()";
    } else {
        // The encoder first: when it cannot run, nothing decodes for nothing. The WAV stage's
        // start then hands over the last end of the pipe the host held.
        std::error_code pipeError;
        std::shared_ptr<platform::ChildPipe> stream = platform::ChildPipe::Create(&pipeError);
        MURAVEL_LOG(m_context.log, kLevelStep) << L"Try to LaunchLame()";
        if (!stream) {
            MURAVEL_LOG(m_context.log, kLevelFailure)
                << L"No pipe for the WAV stream: " << pipeError.message();
            m_end.DeferFailure(ORV_CONVERTER_ERROR_INTERNAL);
            m_end.Drop();
        } else if (!LaunchLame({}, m_bstrStagedFileName, stream)) {
            MURAVEL_LOG(m_context.log, kLevelFailure) << L"Failed to LaunchLame()";
        } else {
            MURAVEL_LOG(m_context.log, kLevelStep) << L"Try to SaveToWav()";
            // A stage that cannot start is reported by its first poll, which stops the encoder.
            if (!m_wavStage.StreamWav(std::move(stream)))
                MURAVEL_LOG(m_context.log, kLevelFailure) << L"Failed to SaveToWav()";
            m_conversionState.Set(TConversionState::kWavStage);
        }
    }
    MURAVEL_LOG(m_context.log, kLevelDetail) << L"==> SaveToMp3";
}

bool CMp3Road::LaunchLame(std::string_view input, const com::CBstr& output,
                          std::shared_ptr<platform::ChildPipe> stream) {
    m_strTempFileName.clear();
    const std::u16string_view outputName = output.View();
    if (std::any_of(outputName.begin(), outputName.end(), [](char16_t c) { return c > 0x7F; }))
        MakeTempFileName();

    m_pExecute = std::make_unique<conversion::CToolRun>(FindTool("lame", m_context.log),
                                                        EncoderMarkers(), m_context.log);
    // The encoder reads its tag arguments in the locale's encoding; ours are UTF-8.
    m_pExecute->SetEnvironment(platform::Utf8TextEnvironment());

    audio::TLameSettings settings;
    settings.bitrate = m_job.output.m_nOutputAudioBitrate;
    settings.sampleRate = m_job.output.m_nOutputAudioSampleRate;
    settings.channels = m_job.output.m_nOutputAudioChannels;
    settings.inputPath = input;
    settings.inputFromStream = stream != nullptr;
    settings.outputPath =
        m_strTempFileName.empty() ? platform::Utf16ToUtf8Lossy(outputName) : m_strTempFileName;
    if (stream) m_pExecute->ReadInputFrom(std::move(stream));
    if (m_pExecute->Start(audio::BuildLameCommand(settings, LameTags()).args)) return true;

    // Nothing runs: no runner stays, and no empty temporary file may become the output.
    m_end.DeferFailure(ORV_CONVERTER_ERROR_INTERNAL);
    m_pExecute.reset();
    m_end.Drop();
    RemoveTempFile();
    return false;
}

TInputTags CMp3Road::LameTags() {
    audio::TLameTags lame = audio::ClipLameTags(m_job.tags);
    for (const audio::TClippedRest& rest : lame.rests)
        MURAVEL_LOG(m_context.log, kLevelStep)
            << L"The MP3 encoder gets the " << TagName(rest.kind) << L" clipped to "
            << audio::kLongestLameTag << L" characters; the rest goes into its ID3v2 tag after it";
    m_tagRests = std::move(lame.rests);
    return lame.tags;
}

void CMp3Road::CompleteClippedTags() {
    if (m_tagRests.empty()) return;
    if (!audio::AppendToId3v2File(m_end.StagedPath(), m_tagRests, m_end))
        MURAVEL_LOG(m_context.log, kLevelFailure)
            << L"The MP3 file keeps its tags as the encoder got them: its ID3v2 tag could not be "
               L"completed";
    m_tagRests.clear();
}

void CMp3Road::RemoveTempFile() {
    // The temporary result is the run's only temporary file.
    m_end.RemoveTemporaries();
    m_strTempFileName.clear();
}

void CMp3Road::MakeTempFileName() {
    const std::optional<std::filesystem::path> unique =
        platform::CreateUniqueTempFile(platform::TempDirectory(), "orv");
    // The empty file stays; the encoder writes over it.
    m_strTempFileName = unique ? platform::PathUtf8(*unique) : std::string();
    if (unique) m_end.AddTemporary(*unique);
}

bool CMp3Road::MoveTempFileToOutput() {
    if (m_strTempFileName.empty()) return true;
    const std::filesystem::path temporary = platform::Utf8Path(m_strTempFileName);
    // Moved into place or kept as the only copy, the file is no longer one the end removes.
    m_end.ReleaseTemporary(temporary);
    bool placed = true;
    if (m_end.HasStagedOutput() && platform::IsRegularFile(temporary)) {
        const std::filesystem::path& staged = m_end.StagedPath();
        placed = platform::MoveFile(temporary, staged) || platform::CopyFile(temporary, staged);
    }
    if (!placed) {
        // The temporary file is the only copy of the result: it is kept, under the output's
        // own name so that no clean-up of temporary files takes it for one of its own.
        std::filesystem::path kept =
            temporary.parent_path() / platform::Utf8Path(m_job.outputFileName).filename();
        if (platform::IsRegularFile(kept) || !platform::MoveFile(temporary, kept)) kept = temporary;
        MURAVEL_LOG(m_context.log, kLevelFailure)
            << L"The MP3 file could not be placed at the output path; it stays at "
            << audio::WideName(kept);
        return false;
    }
    if (platform::IsRegularFile(temporary)) platform::DeleteFile(temporary);
    return true;
}

HRESULT CMp3Road::GetMp3Progress(double* pdTimeProcessed, TORVConverterErrorCode* pnCode) {
    *pdTimeProcessed = conversion::kEndTime;
    const bool afterWavStage = !EncodesInputFile();

    if (m_wavStage.m_nStage == audio::TWavStageState::kCurrent) {
        // The encoder reads the stream meanwhile; its text tells only of an output it cannot
        // write (it shows no progress for a stream), and is taken so that its pipe never fills.
        if (m_pExecute && m_pExecute->Running())
            m_bOutputFailed =
                m_bOutputFailed || audio::IsLameOutputFailure(m_pExecute->ReadChunk());
        switch (m_wavStage.GetWavProgress(pdTimeProcessed, pnCode)) {
            case audio::TWavProgress::kFailed:
                MURAVEL_LOG(m_context.log, kLevelStep)
                    << L"[GetMp3Progress] Wav-conversion failed.";
                FailAfterWavStage(pnCode);
                *pdTimeProcessed = conversion::kEndTime;
                return S_OK;
            case audio::TWavProgress::kFinished:
                break;
            case audio::TWavProgress::kRunning:
                return S_OK;
        }
        MURAVEL_LOG(m_context.log, kLevelStep)
            << L"[GetMp3Progress] Wav-conversion was finished. Try launch lame.";
        // The encoder has the rest of the stream to write; this poll judges it when it is done.
        m_conversionState.Set(TConversionState::kEncoding);
    }

    if (!m_pExecute) {
        MURAVEL_LOG(m_context.log, kLevelStep)
            << L"[GetMp3Progress] 'Lame executor' is null. Conversion is completed.";
        // A road that could not start is reported once.
        m_end.ReportDeferredFailure(pnCode);
        MoveTempFileToOutput();
        m_strTempFileName.clear();
        return S_OK;
    }

    // A killed encoder that has been reaped has ended, too.
    if (!m_pExecute->Running()) {
        m_pExecute->Drain([&](std::string_view chunk) {
            m_bOutputFailed = m_bOutputFailed || audio::IsLameOutputFailure(chunk);
            return true;
        });
        const TORVConverterErrorCode failure =
            m_end.Judge([this] { return JudgeAndPlaceOutput(); });
        if (failure != ORV_CONVERTER_ERROR_SUCCESS) m_end.Report(failure, pnCode);
        // The runner goes with its run: its child has ended and been reaped.
        m_pExecute.reset();
        m_end.GoIdle();
        MURAVEL_LOG(m_context.log, kLevelStep) << L"[GetMp3Progress] Convert Success";
        return S_OK;
    }

    const std::string_view chunk = m_pExecute->ReadChunk();
    m_bOutputFailed = m_bOutputFailed || audio::IsLameOutputFailure(chunk);
    // After the WAV stage's stream the time line is the stage's; the encoder tells only how far
    // it has got in a file.
    if (!chunk.empty() && !afterWavStage)
        if (const std::optional<audio::TEncodedFrames> frames = audio::FindEncodedFrames(chunk))
            m_dTimeProcessed = audio::EncodedTime(*frames, m_job.input.m_dDuration, false);
    *pdTimeProcessed = m_dTimeProcessed;
    return S_OK;
}

void CMp3Road::FailAfterWavStage(TORVConverterErrorCode* pnCode) {
    if (m_pExecute) {
        m_pExecute->Terminate();
        m_pExecute->Drain([&](std::string_view chunk) {
            m_bOutputFailed = m_bOutputFailed || audio::IsLameOutputFailure(chunk);
            return true;
        });
        m_pExecute.reset();
    }
    if (m_bOutputFailed) {
        MURAVEL_LOG(m_context.log, kLevelFailure) << L"The MP3 encoder could not write its output";
        m_end.Report(ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME, pnCode);
    } else if (*pnCode == ORV_CONVERTER_ERROR_SUCCESS) {
        // A stage that failed says so: a failure no text or status told is still one.
        m_end.Report(ORV_CONVERTER_ERROR_UNKNOWN, pnCode);
    }
    m_end.MarkJudged();
    RemoveTempFile();
    m_end.Drop();
    m_end.GoIdle();
}

TORVConverterErrorCode CMp3Road::JudgeAndPlaceOutput() {
    TORVConverterErrorCode failure = m_pExecute->JudgeEnd();
    if (m_bOutputFailed) failure = ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME;
    if (failure != ORV_CONVERTER_ERROR_SUCCESS) {
        // What a failed encoder left is no result.
        m_end.RemoveTemporaries();
    } else if (!MoveTempFileToOutput()) {
        // A result that could not be placed is the only copy: it is no longer ours to delete.
        failure = ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME;
    } else if (!m_end.HasStagedOutput() || !conversion::HoldsOutput(m_end.StagedPath())) {
        failure = ORV_CONVERTER_ERROR_UNKNOWN;
    } else {
        CompleteClippedTags();
        failure = conversion::JudgeOutputMedia(m_end.StagedPath(), false, true);
        if (failure != ORV_CONVERTER_ERROR_SUCCESS)
            MURAVEL_LOG(m_context.log, kLevelFailure) << L"The MP3 encoder wrote no sound";
        else
            failure = conversion::JudgeInputOfFailedRun(
                conversion::JudgeOutputLength(
                    m_end.StagedPath(), conversion::PromisedLengths(m_job, !EncodesInputFile()),
                    m_context.log),
                m_job, m_context.log);
        std::error_code error;
        if (failure == ORV_CONVERTER_ERROR_SUCCESS && !m_end.Commit(&error)) {
            MURAVEL_LOG(m_context.log, kLevelFailure)
                << L"The MP3 file could not be put in place: " << error.message();
            failure = ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME;
        }
    }
    m_strTempFileName.clear();
    if (failure != ORV_CONVERTER_ERROR_SUCCESS) {
        MURAVEL_LOG(m_context.log, kLevelFailure)
            << L"The MP3 encoder failed; exit status " << m_pExecute->ExitCode();
    }
    // Whatever failed leaves nothing at the output's name.
    m_end.Drop();
    return failure;
}

void CMp3Road::Stop() {
    // Both children of a stream go; what the encoder wrote goes once it can write no more.
    m_wavStage.Stop();
    if (m_pExecute) {
        m_pExecute->Cancel();
        m_pExecute.reset();
    }
    // An encoder's temporary result that was never put in place goes, too.
    m_end.Stop();
    m_strTempFileName.clear();
}
