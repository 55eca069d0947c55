// The APE road on the converter: the start, the progress poll that follows the WAV stage and the
// compression, and the stop on Close.
#include <chrono>
#include <mutex>

#include "audio/ape_road/ape_rules.h"
#include "audio/ape_road/monkey.h"
#include "audio/mp3/road_files.h"
#include "converter/video_converter.h"
#include "logging/log_record.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {

constexpr std::chrono::milliseconds kProgressLockWait{5000};

enum { kWavFailed = 0, kWavRunning = 1, kWavFinished = 100 };

}  // namespace

void TMonkeyDeleter::operator()(CMonkey* monkey) const noexcept { delete monkey; }

std::int32_t CVideoConverter::SaveToApe(com::CBstr output) {
    m_conversionState.Set(1);
    if (!m_hConversionMutex) m_hConversionMutex = std::make_unique<std::timed_mutex>();
    std::lock_guard lock(*m_hConversionMutex);
    if (!m_pMonkey) m_pMonkey.reset(new CMonkey);
    // The name of an earlier conversion's WAV file would choose the halved time line.
    m_bstrWavFileName = com::CBstr();
    m_dTimeProcessed = 0.0;

    const int level = audio::GetApeCompressionLevel(m_nOutputAudioBitrate);
    switch (audio::ClassifyApeInput(
        m_nOriginalAudioCodecId, platform::WideToUtf8Lossy(audio::Wide(m_bstrOriginalFileFormat)),
        m_nOriginalAudioChannels)) {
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
            SaveToWav(m_bstrWavFileName);
            break;
    }
    return 0;
}

HRESULT CVideoConverter::GetMonkeyProgress(double* pdTimeProcessed,
                                           TORVConverterErrorCode* pnCode) {
    if (!m_hConversionMutex) return S_OK;
    std::unique_lock lock(*m_hConversionMutex, std::defer_lock);
    if (!lock.try_lock_for(kProgressLockWait)) return S_OK;

    *pdTimeProcessed = -1.0;
    const bool halved = !m_bstrWavFileName.View().empty();
    const auto removeWav = [&] {
        if (halved) platform::DeleteFile(audio::FilePath(m_bstrWavFileName));
    };

    if (MonkeyProgress1 == -1) {
        if (!m_pMonkey) {
            lock.unlock();
            if (LogEnabled(4))
                Log(4) << L"[GetMonkeyProgress] 'MonkeyProgress1 == -1', 'pMonkey' is null.";
            return S_OK;
        }
        const int progress = m_pMonkey->GetProgress();
        MonkeyProgress2 = progress;
        if (progress == CMonkey::kComplete) {
            removeWav();
            // A compression that failed says so once, and leaves nothing at the output path.
            if (!m_bRunJudged) {
                m_bRunJudged = true;
                const int result = m_pMonkey->Result();
                const TORVConverterErrorCode failure =
                    result == CMonkey::kNotStarted  ? ORV_CONVERTER_ERROR_INTERNAL
                    : result == CMonkey::kSucceeded ? ORV_CONVERTER_ERROR_SUCCESS
                                                    : audio::ApeResultToErrorCode(result);
                if (failure != ORV_CONVERTER_ERROR_SUCCESS) {
                    if (LogEnabled(2)) Log(2) << L"The APE compression failed; error " << result;
                    *pnCode = failure;
                    m_lastError.Set(failure);
                }
            }
        } else if (progress >= 0) {
            *pdTimeProcessed = halved ? m_dDuration * progress / 200000.0 + m_dDuration * 0.5
                                      : m_dDuration * progress / 100000.0;
        } else {
            // Still running: a positive time, so that the host does not take it for the end.
            *pdTimeProcessed = halved ? m_dDuration * 0.5 : 1.0;
        }
        return S_OK;
    }

    switch (GetWavProgress(pdTimeProcessed, pnCode)) {
        case kWavFailed:
            if (LogEnabled(4)) Log(4) << L"[GetMonkeyProgress] Conversion to WAV failed.";
            removeWav();
            break;
        case kWavFinished:
            *pdTimeProcessed = m_dDuration * 0.5;
            MonkeyProgress1 = -1;
            MonkeyProgress2 = 0;
            if (!m_pMonkey) m_pMonkey.reset(new CMonkey);
            m_pMonkey->Compress(m_bstrWavFileName.View(), m_bstrOutputFileName.View(),
                                audio::GetApeCompressionLevel(m_nOutputAudioBitrate));
            if (LogEnabled(4)) Log(4) << L"[GetMonkeyProgress] Conversion to WAV finished.";
            break;
        default:
            break;
    }
    return S_OK;
}

void CVideoConverter::StopMonkey() {
    if (m_pMonkey) m_pMonkey->Stop();
}
