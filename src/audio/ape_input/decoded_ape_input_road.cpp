/*
 * Converts an APE input in two stages: a worker thread decodes the wanted interval into a
 * temporary WAV file, then a second road, made for that file, does the conversion. Start launches
 * the worker, and Poll moves things on: it answers time 0 while decoding runs, starts the next
 * road once it is done and from then on passes polls to it. Failures of the first stage are kept
 * and reported by a later Poll. The conversion mutex guards the change of stage.
 */
#include "audio/ape_input/decoded_ape_input_road.h"

#include <chrono>
#include <mutex>
#include <system_error>
#include <utility>

#include "audio/ape_input/decoded_input_job.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "platform/text.h"

namespace {

// How long a poll waits for Close before it tells nothing new.
constexpr std::chrono::milliseconds kProgressLockWait{5000};

// A file that does not decode is the input's fault; a WAV file we cannot write is ours.
TORVConverterErrorCode CodeOfDecodeError(ape::Error error) {
    // Codes not listed count as faults of the input, so a new ape::Error needs a case here if it
    // is not one.
    switch (error) {
        case ape::Error::kWriteFailed:
        case ape::Error::kOutOfMemory:
        case ape::Error::kCancelled:
            return ORV_CONVERTER_ERROR_INTERNAL;
        case ape::Error::kIo:
            return ORV_CONVERTER_ERROR_OPEN_FAILED;
        default:
            return ORV_CONVERTER_ERROR_DECODE_FAILED;
    }
}

}  // namespace

CDecodedApeInputRoad::CDecodedApeInputRoad(TConversionJob job, TRoadContext context,
                                           TRoadMaker makeRoad)
    : m_job(std::move(job)), m_context(context), m_makeRoad(std::move(makeRoad)) {}

// The worker must have ended and the next road be gone before the WAV file they use is removed.
CDecodedApeInputRoad::~CDecodedApeInputRoad() {
    StopDecode();
    m_pNext.reset();
    m_end.RemoveTemporaries();
}

HRESULT CDecodedApeInputRoad::Start() {
    m_bStarted = true;
    m_conversionState.Set(TConversionState::kRunning);
    const std::optional<std::filesystem::path> wav =
        platform::CreateUniqueTempFile(platform::TempDirectory(), "ORV");
    if (!wav) {
        MURAVEL_LOG(m_context.log, kLevelFailure) << L"No temporary file for the decoded APE input";
        // Start still returns S_OK; the failure waits here until Poll hands it to StartNextRoad,
        // which copes with there being no worker to join.
        m_decodeFailure = ORV_CONVERTER_ERROR_INTERNAL;
        m_decode.store(TDecode::kFailed);
        return S_OK;
    }
    m_wav = *wav;
    m_end.AddTemporary(m_wav);
    MURAVEL_LOG(m_context.log, kLevelStep)
        << L"The APE input is decoded into " << platform::PathWide(m_wav);
    try {
        m_worker = std::thread([this] { Decode(); });
    } catch (const std::system_error& failure) {
        MURAVEL_LOG(m_context.log, kLevelFailure)
            << L"The APE decode cannot start: " << platform::AnsiToWide(failure.what());
        m_decodeFailure = ORV_CONVERTER_ERROR_INTERNAL;
        m_decode.store(TDecode::kFailed);
    }
    return S_OK;
}

// Runs on the worker thread. `m_written` and `m_decodeFailure` are set before the final store to
// `m_decode`, so a poll that sees the decode over also sees its result.
void CDecodedApeInputRoad::Decode() {
    const std::string& input = m_job.inputFileName;
    const ape::Error error = audio::WriteIntervalWav(
        input.c_str(), platform::PathUtf8(m_wav).c_str(), m_job.output.m_dStartOffset,
        m_job.output.m_dIntervalDuration, [this] { return m_bStopping.load(); }, &m_written);
    // An interval with no blocks in it decodes without an error, yet leaves nothing to convert, so
    // it counts as a failure.
    if (error == ape::Error::kNone && m_written.blocks != 0) {
        m_decode.store(TDecode::kDone);
        return;
    }
    if (error == ape::Error::kNone) {
        MURAVEL_LOG(m_context.log, kLevelFailure) << L"The APE input holds no samples there";
        m_decodeFailure = ORV_CONVERTER_ERROR_DECODE_FAILED;
    } else {
        if (error != ape::Error::kCancelled)
            MURAVEL_LOG(m_context.log, kLevelFailure)
                << L"The APE input could not be decoded: "
                << platform::AnsiToWide(ape::ErrorText(error));
        m_decodeFailure = CodeOfDecodeError(error);
    }
    m_decode.store(TDecode::kFailed);
}

HRESULT CDecodedApeInputRoad::Poll(double* pdTimeProcessed, TORVConverterErrorCode* pnCode) {
    {
        std::unique_lock lock(m_context.conversionMutex, std::defer_lock);
        // On a timeout both outputs stay as the caller set them.
        if (!lock.try_lock_for(kProgressLockWait)) return S_OK;
        *pdTimeProcessed = conversion::kEndTime;
        if (!m_bStarted) {
            // Never started: the road of the output answers as it would.
            if (!m_pNext) m_pNext = m_makeRoad(m_job);
        } else if (!m_pNext) {
            // There is no next road after a failed first stage; this keeps later polls from trying
            // to start one again.
            if (m_end.Reported()) return S_OK;
            if (m_decode.load() == TDecode::kRunning) {
                // Nothing of the output is converted yet: the next road's times follow from 0.
                *pdTimeProcessed = 0.0;
                return S_OK;
            }
            StartNextRoad(pdTimeProcessed, pnCode);
            if (!m_pNext) return S_OK;
        }
    }
    // The next road keeps its own locking.
    const HRESULT result = m_pNext->Poll(pdTimeProcessed, pnCode);
    // The lock was released before the next road's poll, so it is taken anew for the clean-up. If
    // that times out, the WAV file stays until a later poll or the destructor.
    if (*pdTimeProcessed == conversion::kEndTime && m_bStarted) {
        std::unique_lock lock(m_context.conversionMutex, std::defer_lock);
        if (lock.try_lock_for(kProgressLockWait)) {
            m_end.RemoveTemporaries();
            m_end.GoIdle();
        }
    }
    return result;
}

void CDecodedApeInputRoad::StartNextRoad(double* pdTimeProcessed, TORVConverterErrorCode* pnCode) {
    // The decode state is already final here, so the join waits only for the thread to return.
    if (m_worker.joinable()) m_worker.join();
    if (m_decode.load() == TDecode::kFailed) {
        EndWith(m_decodeFailure, pdTimeProcessed, pnCode);
        return;
    }
    m_pNext = m_makeRoad(audio::DecodedInputJob(m_job, m_wav, m_written));
    const HRESULT started = m_pNext->Start();
    if (FAILED(started)) {
        // A road that refused to start said why in the last error.
        const TORVConverterErrorCode code = m_context.lastError.Get();
        // Without a next road, later polls take the path of an ended conversion instead of polling
        // one that never ran.
        m_pNext.reset();
        // A refusal that left no error code must not be reported as success, so it becomes an
        // internal error.
        EndWith(code != ORV_CONVERTER_ERROR_SUCCESS ? code : ORV_CONVERTER_ERROR_INTERNAL,
                pdTimeProcessed, pnCode);
    }
}

void CDecodedApeInputRoad::EndWith(TORVConverterErrorCode code, double* pdTimeProcessed,
                                   TORVConverterErrorCode* pnCode) {
    *pdTimeProcessed = conversion::kEndTime;
    m_end.Report(code, pnCode);
    m_end.RemoveTemporaries();
    m_end.GoIdle();
}

// The decode is given a callback that reads this flag; the join then blocks until the decode
// returns. A repeated call finds nothing to join.
void CDecodedApeInputRoad::StopDecode() {
    m_bStopping.store(true);
    if (m_worker.joinable()) m_worker.join();
}

// The worker is joined first, so no decode is still writing when the next road and the end state
// are stopped.
void CDecodedApeInputRoad::Stop() {
    StopDecode();
    if (m_pNext) m_pNext->Stop();
    m_end.Stop();
    m_end.GoIdle();
}
