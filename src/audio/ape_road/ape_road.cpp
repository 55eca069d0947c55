#include "audio/ape_road/ape_road.h"

#include <chrono>
#include <mutex>
#include <utility>

#include "audio/ape_road/ape_rules.h"
#include "audio/ape_road/ape_tag_items.h"
#include "conversion/output_length.h"
#include "media/wav_data_chunk.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "platform/text.h"

namespace {

constexpr std::chrono::milliseconds kProgressLockWait{5000};
// The compressor's progress against the road's time line: the whole of it, or its second half
// after the WAV stage.
constexpr double kWholeProgress = CMonkey::kComplete;
constexpr double kHalvedProgress = 2.0 * CMonkey::kComplete;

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
    if (!m_end.StageOutput(platform::Utf8Path(m_job.outputFileName), &outputError)) {
        MURAVEL_LOG(m_context.log, kLevelFailure)
            << L"No file can be written beside the output " << m_job.outputFileName << L": "
            << outputError.message();
        m_end.DeferFailure(ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME);
        return S_OK;
    }
    m_bstrStagedFileName = com::CBstr(platform::PathUtf16(m_end.StagedPath()));
    SaveToApe(m_bstrStagedFileName);
    return S_OK;
}

std::int32_t CApeRoad::SaveToApe(const com::CBstr& output) {
    m_conversionState.Set(TConversionState::kRunning);
    std::lock_guard lock(m_context.conversionMutex);
    if (!m_pMonkey) m_pMonkey = std::make_unique<CMonkey>();

    const int level = audio::GetApeCompressionLevel(m_job.output.m_nOutputAudioBitrate);
    audio::TApeInput input = audio::ClassifyApeInput(
        m_job.input.m_nOriginalAudioCodecId, m_job.input.m_bstrOriginalFileFormat.value_or(""),
        m_job.input.m_nOriginalAudioChannels, m_job.input.m_nOriginalAudioSampleRate,
        m_job.output.m_nOutputAudioSampleRate, m_job.output.m_nOutputAudioChannels);
    // The compressor refuses a cut WAV as damaged: the WAV stage converts what its data holds,
    // and the judgement of the output's length tells the early end as on every road.
    if (input == audio::TApeInput::Wav &&
        media::CutWavDataChunk(platform::Utf8Path(m_job.inputFileName)))
        input = audio::TApeInput::Other;
    switch (input) {
        case audio::TApeInput::Wav:
            MonkeyProgress1 = kCompressorStage;
            MonkeyProgress2 = 0;
            m_pMonkey->Compress(platform::Utf8ToUtf16Lossy(m_job.inputFileName), output.View(),
                                level);
            break;
        case audio::TApeInput::Ape:
            MonkeyProgress1 = kCompressorStage;
            MonkeyProgress2 = 0;
            m_pMonkey->Convert(platform::Utf8ToUtf16Lossy(m_job.inputFileName), output.View(),
                               level);
            break;
        case audio::TApeInput::Other:
            m_bHonoursInterval = true;
            MonkeyProgress2 = kWavStageRuns;
            MonkeyProgress1 = kOtherStage;
            m_wavStage.SaveToWav(m_bstrWavFileName);
            if (HasWavFile()) m_end.AddTemporary(audio::FilePath(m_bstrWavFileName.View()));
            break;
    }
    return 0;
}

HRESULT CApeRoad::GetMonkeyProgress(double* pdTimeProcessed, TORVConverterErrorCode* pnCode) {
    std::unique_lock lock(m_context.conversionMutex, std::defer_lock);
    if (!lock.try_lock_for(kProgressLockWait)) return S_OK;

    *pdTimeProcessed = conversion::kEndTime;
    // Reported once; later polls tell only the end.
    if (m_end.ReportDeferredFailure(pnCode)) return S_OK;

    if (MonkeyProgress1 == kCompressorStage) {
        if (!m_pMonkey) {
            lock.unlock();
            MURAVEL_LOG(m_context.log, kLevelStep)
                << L"[GetMonkeyProgress] 'MonkeyProgress1 == -1', 'pMonkey' is null.";
            return S_OK;
        }
        CompressorPoll(pdTimeProcessed, pnCode);
        return S_OK;
    }

    const double duration = m_job.input.m_dDuration;
    switch (m_wavStage.GetWavProgress(pdTimeProcessed, pnCode)) {
        case audio::TWavProgress::kFailed:
            MURAVEL_LOG(m_context.log, kLevelStep)
                << L"[GetMonkeyProgress] Conversion to WAV failed.";
            m_end.RemoveTemporaries();
            m_end.Drop();
            break;
        case audio::TWavProgress::kFinished:
            *pdTimeProcessed = duration * 0.5;
            MonkeyProgress1 = kCompressorStage;
            MonkeyProgress2 = 0;
            if (!m_pMonkey) m_pMonkey = std::make_unique<CMonkey>();
            m_pMonkey->Compress(m_bstrWavFileName.View(), m_bstrStagedFileName.View(),
                                audio::GetApeCompressionLevel(m_job.output.m_nOutputAudioBitrate));
            MURAVEL_LOG(m_context.log, kLevelStep)
                << L"[GetMonkeyProgress] Conversion to WAV finished.";
            break;
        case audio::TWavProgress::kRunning:
            break;
    }
    return S_OK;
}

void CApeRoad::CompressorPoll(double* pdTimeProcessed, TORVConverterErrorCode* pnCode) {
    const bool halved = HasWavFile();
    const double duration = m_job.input.m_dDuration;
    // The compressor reports its last frame before it has finished the file: the end is the
    // worker's end.
    int progress = m_pMonkey->GetProgress();
    if (progress == CMonkey::kComplete && m_pMonkey->Result() == CMonkey::kRunning)
        progress = CMonkey::kComplete - 1;
    MonkeyProgress2 = progress;
    if (progress == CMonkey::kComplete) {
        m_end.RemoveTemporaries();
        // A compression that failed says so once, and leaves nothing at the output path.
        const TORVConverterErrorCode failure = m_end.Judge([this] { return JudgeCompression(); });
        if (failure != ORV_CONVERTER_ERROR_SUCCESS) m_end.Report(failure, pnCode);
    } else if (progress >= 0) {
        *pdTimeProcessed = halved ? duration * progress / kHalvedProgress + duration * 0.5
                                  : duration * progress / kWholeProgress;
    } else {
        // Still running: a positive time, so that the host does not take it for the end.
        *pdTimeProcessed = halved ? duration * 0.5 : 1.0;
    }
}

TORVConverterErrorCode CApeRoad::JudgeCompression() {
    const int result = m_pMonkey->Result();
    TORVConverterErrorCode failure = result == CMonkey::kNotStarted ? ORV_CONVERTER_ERROR_INTERNAL
                                     : result == CMonkey::kSucceeded
                                         ? ORV_CONVERTER_ERROR_SUCCESS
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
    m_end.Drop();
    return failure;
}

TORVConverterErrorCode CApeRoad::JudgeAndPlaceOutput() {
    // A compression started on a name of its own (SaveToApe alone) has nothing staged.
    if (!m_end.HasStagedOutput()) return ORV_CONVERTER_ERROR_SUCCESS;
    // The tags follow the compressed data; a file that cannot take them is not put in place.
    if (ape::AppendApeTag(platform::PathUtf8(m_end.StagedPath()).c_str(),
                          audio::ApeTagItems(m_job.tags)) != ape::Error::kNone) {
        MURAVEL_LOG(m_context.log, kLevelFailure) << L"The APE tag could not be written";
        return ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME;
    }
    media::TKindLengths held;
    TORVConverterErrorCode failure =
        audio::JudgeApeOutput(platform::PathUtf8(m_end.StagedPath()).c_str(), &held.audio);
    if (failure != ORV_CONVERTER_ERROR_SUCCESS)
        MURAVEL_LOG(m_context.log, kLevelFailure) << L"The APE file holds no sound";
    else
        failure = conversion::JudgeHeldLength(
            held, conversion::PromisedLengths(m_job, m_bHonoursInterval), m_context.log);
    std::error_code error;
    if (failure == ORV_CONVERTER_ERROR_SUCCESS && !m_end.Commit(&error)) {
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
    m_end.Stop();
}
