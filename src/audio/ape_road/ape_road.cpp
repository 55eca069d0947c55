#include "audio/ape_road/ape_road.h"

#include <chrono>
#include <mutex>
#include <utility>

#include "audio/ape_road/ape_rules.h"
#include "audio/ape_road/ape_tag_items.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "platform/text.h"

namespace {

constexpr std::chrono::milliseconds kProgressLockWait{5000};

}  // namespace

namespace audio {

TWavFormat ApeWavFormat(int hostSampleRate, int inputBits) {
    return TWavFormat{.sampleRate = hostSampleRate > 0 ? hostSampleRate : 0,
                      .bitsPerSample = inputBits};
}

}  // namespace audio

CApeRoad::CApeRoad(TConversionJob job, TRoadContext context)
    : CWavStageRoad(std::move(job), context, audio::ApeWavFormat) {}

CApeRoad::~CApeRoad() = default;

HRESULT CApeRoad::Start() {
    // The compressor writes beside the output.
    std::error_code outputError;
    m_output = conversion::CStagedOutput::Beside(audio::FilePath(m_bstrOutputFileName.View()),
                                                 &outputError);
    if (!m_output) {
        MURAVEL_LOG(m_context.log, kLevelFailure)
            << L"No file can be written beside the output " << m_bstrOutputFileName.View() << L": "
            << outputError.message();
        m_startFailure = ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME;
        return S_OK;
    }
    m_bstrStagedFileName = com::CBstr(platform::PathUtf16(m_output->Path()));
    SaveToApe(m_bstrStagedFileName);
    return S_OK;
}

std::int32_t CApeRoad::SaveToApe(const com::CBstr& output) {
    m_conversionState.Set(TConversionState::kRunning);
    std::lock_guard lock(m_context.conversionMutex);
    if (!m_pMonkey) m_pMonkey = std::make_unique<CMonkey>();

    const int level = audio::GetApeCompressionLevel(m_job.audioBitrate);
    switch (audio::ClassifyApeInput(m_job.inputAudioCodecId,
                                    platform::WideToUtf8Lossy(m_job.inputContainerName),
                                    m_job.inputAudioChannels, m_job.inputAudioSampleRate,
                                    m_job.audioSampleRate, m_job.audioChannels)) {
        case audio::TApeInput::Wav:
            MonkeyProgress1 = -1;
            MonkeyProgress2 = 0;
            m_pMonkey->Compress(m_bstrInputFileName.View(), output.View(), level);
            break;
        case audio::TApeInput::Ape:
            MonkeyProgress1 = -1;
            MonkeyProgress2 = 0;
            m_pMonkey->Convert(m_bstrInputFileName.View(), output.View(), level);
            break;
        case audio::TApeInput::Other:
            MonkeyProgress2 = -1;
            MonkeyProgress1 = 0;
            m_wavStage.SaveToWav(m_bstrWavFileName);
            break;
    }
    return 0;
}

HRESULT CApeRoad::GetMonkeyProgress(double* pdTimeProcessed, TORVConverterErrorCode* pnCode) {
    std::unique_lock lock(m_context.conversionMutex, std::defer_lock);
    if (!lock.try_lock_for(kProgressLockWait)) return S_OK;

    *pdTimeProcessed = -1.0;
    if (m_startFailure != ORV_CONVERTER_ERROR_SUCCESS) {
        // Reported once; later polls tell only the end.
        *pnCode = std::exchange(m_startFailure, ORV_CONVERTER_ERROR_SUCCESS);
        m_context.lastError.Set(*pnCode);
        m_bRunJudged = true;
        return S_OK;
    }
    const bool halved = HasWavFile();
    const double duration = m_job.duration;

    if (MonkeyProgress1 == -1) {
        if (!m_pMonkey) {
            lock.unlock();
            MURAVEL_LOG(m_context.log, kLevelStep)
                << L"[GetMonkeyProgress] 'MonkeyProgress1 == -1', 'pMonkey' is null.";
            return S_OK;
        }
        // The compressor reports its last frame before it has finished the file: the end is
        // the worker's end.
        int progress = m_pMonkey->GetProgress();
        if (progress == CMonkey::kComplete && m_pMonkey->Result() == CMonkey::kRunning)
            progress = CMonkey::kComplete - 1;
        MonkeyProgress2 = progress;
        if (progress == CMonkey::kComplete) {
            RemoveWavFile();
            // A compression that failed says so once, and leaves nothing at the output path.
            if (!m_bRunJudged) {
                m_bRunJudged = true;
                const int result = m_pMonkey->Result();
                TORVConverterErrorCode failure =
                    result == CMonkey::kNotStarted  ? ORV_CONVERTER_ERROR_INTERNAL
                    : result == CMonkey::kSucceeded ? ORV_CONVERTER_ERROR_SUCCESS
                                                    : audio::ApeResultToErrorCode(result);
                if (failure != ORV_CONVERTER_ERROR_SUCCESS) {
                    MURAVEL_LOG(m_context.log, kLevelFailure)
                        << (result == kApeErrorInsufficientMemory
                                ? L"The APE compression ran out of memory; error "
                                : L"The APE compression failed; error ")
                        << result;
                } else if (result == CMonkey::kSucceeded) {
                    failure = JudgeAndPlaceOutput();
                }
                // Whatever failed (or was stopped) leaves nothing at the output's name.
                m_output.reset();
                if (failure != ORV_CONVERTER_ERROR_SUCCESS) {
                    *pnCode = failure;
                    m_context.lastError.Set(failure);
                }
            }
        } else if (progress >= 0) {
            *pdTimeProcessed = halved ? duration * progress / 200000.0 + duration * 0.5
                                      : duration * progress / 100000.0;
        } else {
            // Still running: a positive time, so that the host does not take it for the end.
            *pdTimeProcessed = halved ? duration * 0.5 : 1.0;
        }
        return S_OK;
    }

    switch (m_wavStage.GetWavProgress(pdTimeProcessed, pnCode)) {
        case audio::TWavProgress::kFailed:
            MURAVEL_LOG(m_context.log, kLevelStep)
                << L"[GetMonkeyProgress] Conversion to WAV failed.";
            RemoveWavFile();
            m_output.reset();
            break;
        case audio::TWavProgress::kFinished:
            *pdTimeProcessed = duration * 0.5;
            MonkeyProgress1 = -1;
            MonkeyProgress2 = 0;
            if (!m_pMonkey) m_pMonkey = std::make_unique<CMonkey>();
            m_pMonkey->Compress(m_bstrWavFileName.View(), m_bstrStagedFileName.View(),
                                audio::GetApeCompressionLevel(m_job.audioBitrate));
            MURAVEL_LOG(m_context.log, kLevelStep)
                << L"[GetMonkeyProgress] Conversion to WAV finished.";
            break;
        case audio::TWavProgress::kRunning:
            break;
    }
    return S_OK;
}

TORVConverterErrorCode CApeRoad::JudgeAndPlaceOutput() {
    if (!m_output) return ORV_CONVERTER_ERROR_SUCCESS;
    // The tags follow the compressed data; a file that cannot take them is not put in place.
    if (ape::AppendApeTag(platform::PathUtf8(m_output->Path()).c_str(),
                          audio::ApeTagItems(m_job.tags)) != ape::Error::kNone) {
        MURAVEL_LOG(m_context.log, kLevelFailure) << L"The APE tag could not be written";
        return ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME;
    }
    TORVConverterErrorCode failure =
        audio::JudgeApeOutput(platform::PathUtf8(m_output->Path()).c_str());
    std::error_code error;
    if (failure != ORV_CONVERTER_ERROR_SUCCESS) {
        MURAVEL_LOG(m_context.log, kLevelFailure) << L"The APE file holds no sound";
    } else if (!m_output->Commit(&error)) {
        MURAVEL_LOG(m_context.log, kLevelFailure)
            << L"The APE file could not be put in place: " << error.message();
        failure = ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME;
    }
    return failure;
}

void CApeRoad::StopMonkey() {
    if (m_pMonkey) m_pMonkey->Stop();
}

void CApeRoad::Stop() {
    // A compression in the middle stops; the compressor leaves no partial output.
    StopMonkey();
    m_wavStage.Stop();
    m_output.reset();
    RemoveWavFile();
}
