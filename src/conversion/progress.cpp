// Progress polls, completion and cancellation of a conversion.
#include <cstring>
#include <string_view>

#include "conversion/error_text.h"
#include "com/com_guard.h"
#include "converter/video_converter.h"
#include "logging/log_record.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/text.h"
#include "process/console_text.h"
#include "process/execute.h"

namespace {

// The most bytes one read asks for. The buffers hold one byte more and are zeroed before each
// read, so the text in them ends with a null even when a read fills the chunk.
constexpr std::size_t kChunkSize = 1024;
// The ninth decoding error in a row ends the conversion.
constexpr std::int32_t kDecodeErrorLimit = 8;
constexpr std::chrono::milliseconds kCloseWait{5000};

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

}  // namespace

// A null pVal still gives E_INVALIDARG through the inner call. The error code found by this poll
// is dropped here, but the polling code also puts it in m_lastError.
HRESULT CVideoConverter::GetTimeProcessed(double* pVal) {
    TORVConverterErrorCode ignored = ORV_CONVERTER_ERROR_SUCCESS;
    return GetTimeProcessedEx(pVal, &ignored);
}

// Picks the poll by the same formats that ChooseRoad uses to pick the road, so the two must change
// together. The time is preset to -1.0, and that value stays whenever the poll below reports none,
// as after the end of a run.
HRESULT CVideoConverter::GetTimeProcessedEx(double* pdTimeProcessed,
                                            TORVConverterErrorCode* pnInternalErrorCode) {
    if (!pdTimeProcessed || !pnInternalErrorCode) return E_INVALIDARG;
    *pdTimeProcessed = -1.0;
    *pnInternalErrorCode = ORV_CONVERTER_ERROR_SUCCESS;
    return ComGuard([&] {
        if (m_nOutputVideoFormat == ORV_VIDEO_FORMAT_UNKNOWN &&
            m_nOutputAudioFormat == ORV_AUDIO_FORMAT_MP3)
            return GetMp3Progress(pdTimeProcessed, pnInternalErrorCode);
        if (m_nOutputVideoFormat == ORV_VIDEO_FORMAT_UNKNOWN &&
            m_nOutputAudioFormat == ORV_AUDIO_FORMAT_APE) {
            GetMonkeyProgress(pdTimeProcessed, pnInternalErrorCode);
            return S_OK;
        }
        return GetConverterToolProgress(pdTimeProcessed, pnInternalErrorCode);
    });
}

// Each call does one step: a running child gets one read, an ended one gets the closing work of
// FinalPoll. Without a runner the state becomes 0 and the caller sees -1.0 with S_OK.
HRESULT CVideoConverter::GetConverterToolProgress(double* pdTimeProcessed,
                                                  TORVConverterErrorCode* pnCode) {
    if (!m_pExecute) {
        if (LogEnabled(4)) Log(4) << L"[GetTimeProcessedEx] 'pEXE' is null. Finished?";
        m_conversionState.Set(0);
        return S_OK;
    }
    // -1 after Terminate means the killed child has been reaped: the run is over.
    if (m_pExecute->runState.load() == 1)
        RunningPoll(pdTimeProcessed, pnCode);
    else
        FinalPoll(pdTimeProcessed, pnCode);
    return S_OK;
}

// True means the run is to be given up, which only decoding errors can cause. Decoding errors 1 to
// 8 return false and leave no code; the ninth makes the test 9 <= 8 fail and is recorded. Any
// other error is recorded at once and restarts the count, but the run goes on.
bool CVideoConverter::CountErrorText(TORVConverterErrorCode code, TORVConverterErrorCode* pnCode) {
    if (code == ORV_CONVERTER_ERROR_DECODE_FAILED) {
        if (++m_nDecodeErrorCount <= kDecodeErrorLimit) return false;
    } else {
        m_nDecodeErrorCount = 0;
    }
    *pnCode = code;
    m_lastError.Set(code);
    return code == ORV_CONVERTER_ERROR_DECODE_FAILED;
}

// Reads at most one chunk per call. A progress time takes precedence: error text is looked for
// only in a chunk that holds no time.
void CVideoConverter::RunningPoll(double* pdTimeProcessed, TORVConverterErrorCode* pnCode) {
    char buffer[kChunkSize + 1] = {};
    const std::size_t n = m_pExecute->ReadOutput(buffer, kChunkSize);
    const std::string_view chunk(buffer, n);
    if (m_pExecute->echoOutput) {
        if (LogEnabled(5)) Log(5) << platform::AnsiToWide(chunk);
        if (Contains(chunk, kBannerEndHead) || Contains(chunk, kBannerEndTail))
            m_pExecute->echoOutput = false;
    }
    if (!m_pExecute->echoOutput && Contains(chunk, kClosingStatisticsText)) {
        if (LogEnabled(5)) Log(5) << platform::AnsiToWide(chunk);
        m_pExecute->echoOutput = true;
    }

    // A chunk without a time repeats the last known one, so the reported progress does not fall
    // back to zero.
    double seconds = static_cast<double>(static_cast<std::int64_t>(m_dTimeProcessed));
    if (const std::optional<std::int64_t> found = FindProgressTime(chunk)) {
        seconds = static_cast<double>(*found);
        // Times past the duration start a new count. With a duration of 60 and a base of 0, time
        // 61 moves the base to 61 and reports 0; time 70 then reports 9.
        if (seconds - m_dProgressBase > m_dDuration) m_dProgressBase = seconds;
    } else if (n > 0 && !IsBlankText(chunk)) {
        if (const std::optional<TORVConverterErrorCode> code = ClassifyErrorText(buffer, n)) {
            if (LogEnabled(5)) Log(5) << platform::AnsiToWide(chunk);
            if (CountErrorText(*code, pnCode)) m_pExecute->Terminate();
        } else {
            // Other text breaks the row of decoding errors. Blank chunks and progress times leave
            // the count as it is.
            m_nDecodeErrorCount = 0;
        }
    }
    m_dTimeProcessed = seconds;
    *pdTimeProcessed = seconds - m_dProgressBase;
}

// Drains the remaining output, closes the streams and judges the run. The runner stays in place,
// so later polls come here again; the time parameter is unused and keeps its -1.0.
void CVideoConverter::FinalPoll(double*, TORVConverterErrorCode* pnCode) {
    if (LogEnabled(4))
        Log(4) << L"[+++TET: "
               << static_cast<double>(platform::TickCountMs() - m_dwStartTime) / 1000.0 << L"]";
    m_pExecute->echoOutput = true;
    char buffer[kChunkSize + 1];
    for (;;) {
        // Clears what a longer earlier chunk left behind, so that the text of a shorter one still
        // ends at its own length.
        std::memset(buffer, 0, sizeof buffer);
        const std::size_t n = m_pExecute->ReadOutput(buffer, kChunkSize);
        if (n == 0) break;
        const std::string_view chunk(buffer, n);
        if (LogEnabled(5)) Log(5) << platform::AnsiToWide(chunk);
        if (IsBlankText(chunk)) continue;
        if (const std::optional<TORVConverterErrorCode> code = ClassifyErrorText(buffer, n)) {
            if (CountErrorText(*code, pnCode)) break;
        } else {
            m_nDecodeErrorCount = 0;
        }
    }
    m_pExecute->echoOutput = true;
    m_pExecute->CloseStreams();

    // A run that failed in a way no text told is still a failure: a tool that could not be
    // started, ended with a non-zero status, or wrote no output.
    if (!m_bRunJudged) {
        // The verdict is given once per run; Save clears the flag for the next one.
        m_bRunJudged = true;
        // An error told by text, in this poll or an earlier one, is more exact than the general
        // codes below and is not overwritten.
        if (*pnCode == ORV_CONVERTER_ERROR_SUCCESS &&
            m_lastError.Get() == ORV_CONVERTER_ERROR_SUCCESS) {
            TORVConverterErrorCode failure = ORV_CONVERTER_ERROR_SUCCESS;
            if (m_bToolStartFailed) {
                failure = ORV_CONVERTER_ERROR_INTERNAL;
            } else {
                const std::optional<std::uint64_t> size =
                    platform::FileSize(platform::WideToUtf8Lossy(
                        platform::Utf16ToWideLossy(m_bstrOutputFileName.View())));
                // A missing file has no size, so !size must be tested before *size is read. Exit
                // status 0 with an empty output also counts as a failure.
                if (m_pExecute->exitCode.load() != 0 || !size || *size == 0)
                    failure = ORV_CONVERTER_ERROR_UNKNOWN;
            }
            if (failure != ORV_CONVERTER_ERROR_SUCCESS) {
                if (LogEnabled(2))
                    Log(2) << L"The converter tool failed; exit status "
                           << m_pExecute->exitCode.load();
                *pnCode = failure;
                m_lastError.Set(failure);
            }
        }
    }

    RemovePrePassWav();
    m_conversionState.Set(0);
    if (LogEnabled(4)) Log(4) << L"[GetTimeProcessedEx] Convert Success";
}

// Stops whatever runs and removes its temporary files, all under the conversion mutex. When the
// mutex stays taken for the whole of kCloseWait, nothing is stopped or deleted, yet the result is
// still S_OK, so a caller cannot tell from it.
HRESULT CVideoConverter::Close() {
    return ComGuard([&] {
        if (!m_hConversionMutex) return S_OK;
        std::unique_lock lock(*m_hConversionMutex, std::defer_lock);
        if (!lock.try_lock_for(kCloseWait)) {
            m_conversionState.Set(0);
            return S_OK;
        }
        if (m_pGpuTranscoder) m_pGpuTranscoder->Stop();
        // A compression in the middle stops; the compressor leaves no partial output.
        StopMonkey();
        if (m_pExecute) {
            if (m_pExecute->runState.load() == 1) {
                if (LogEnabled(4)) Log(4) << L"Cancel";
                m_pExecute->Terminate();
            }
            // The runner goes before the pre-pass file, after a running child has been told to
            // end.
            m_pExecute.reset();
            RemovePrePassWav();
        }
        if (!m_bstrWavFileName.View().empty())
            platform::DeleteFile(
                platform::WideToUtf8Lossy(platform::Utf16ToWideLossy(m_bstrWavFileName.View())));
        // An encoder's temporary result that was never put in place goes, too.
        if (!m_strTempFileName.empty()) {
            platform::DeleteFile(platform::WideToUtf8Lossy(m_strTempFileName));
            // With the name cleared, a later Close does not delete a file of that name again.
            m_strTempFileName.clear();
        }
        lock.unlock();
        m_conversionState.Set(0);
        return S_OK;
    });
}
