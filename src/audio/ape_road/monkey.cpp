/*
 * Runs one compression or conversion at a time on a worker thread, while the owner polls its
 * progress and may stop it. The parameters are filled in before the thread starts and belong to
 * the worker until it ends, which is why a new start first joins the old worker. Progress is
 * shared under m_workerLock; the result, the running flag and the stop request are atomics.
 */
#include "audio/ape_road/monkey.h"

#include <system_error>

CMonkey::CMonkey() = default;

// The worker uses this object, and destroying a std::thread that is still joinable would end the
// program.
CMonkey::~CMonkey() { Stop(); }

int CMonkey::Compress(std::u16string_view input, std::u16string_view output, int level) {
    return Start(TOperation::Compress, input, output, level);
}

int CMonkey::Convert(std::u16string_view input, std::u16string_view output, int level) {
    return Start(TOperation::Convert, input, output, level);
}

// Only joins and does not ask the old worker to stop, so a call during a run blocks until that run
// has finished.
int CMonkey::Start(TOperation operation, std::u16string_view input, std::u16string_view output,
                   int level) {
    // A worker of an earlier run has been stopped or has ended by now; it is reaped here.
    Join();
    {
        std::lock_guard lock(m_workerLock);
        m_nProgress = 0;
    }
    if (m_parameters.nSize != TParameters::kTag) {
        m_nFinished.store(kNotStarted);
        return -1;
    }
    m_parameters.input.assign(input);
    m_parameters.output.assign(output);
    m_parameters.level = level;
    // Clears the request an earlier Stop left behind, which would otherwise end the new run. All
    // flags are set before the thread exists, so a poll right after the start already sees it
    // running.
    m_nKill.store(0);
    m_nFinished.store(kRunning);
    m_bWorkerRunning.store(true);
    try {
        m_worker = std::thread([this, operation] { Work(operation); });
    } catch (const std::system_error&) {
        // No thread could be made: the flags are taken back, or polls would wait for a run that
        // never ends.
        m_bWorkerRunning.store(false);
        m_nFinished.store(kNotStarted);
        return -1;
    }
    return 0;
}

void CMonkey::Work(TOperation operation) {
    CProgress progress(*this);
    const char16_t* input = m_parameters.input.c_str();
    const char16_t* output = m_parameters.output.c_str();
    const int result = operation == TOperation::Compress
                           ? ape::CompressFileInPlace(input, output, m_parameters.level, &progress)
                           : ape::ConvertFileInPlace(input, output, m_parameters.level, &progress);
    m_parameters.input.clear();
    m_parameters.output.clear();
    std::lock_guard lock(m_workerLock);
    m_nProgress = kComplete;
    // Stored before the running flag is cleared, so GetProgress never sees the worker gone with
    // its result still missing.
    m_nFinished.store(result != kApeSuccess ? result : kSucceeded);
    m_bWorkerRunning.store(false);
}

void CMonkey::CProgress::Progress(int thousandthsOfPercent) {
    std::unique_lock lock(m_owner.m_workerLock, std::defer_lock);
    // A value that cannot be stored in time is dropped; the next one follows soon.
    if (lock.try_lock_for(kLockWait)) m_owner.m_nProgress = thousandthsOfPercent;
}

int CMonkey::CProgress::Kill() { return m_owner.m_nKill.load(); }

int CMonkey::GetProgress() {
    // kComplete also covers a run that never started or failed; Result tells these apart.
    if (!m_bWorkerRunning.load()) return m_nFinished.load() != kRunning ? kComplete : 0;
    std::unique_lock lock(m_workerLock, std::defer_lock);
    // -1 means the progress could not be read this time, not that the run failed.
    if (!lock.try_lock_for(kLockWait)) return -1;
    return m_nProgress;
}

void CMonkey::Stop() {
    // Only a request: the codec learns of it through CProgress::Kill, and the join lasts until the
    // worker has returned.
    m_nKill.store(1);
    Join();
}

void CMonkey::Join() {
    if (m_worker.joinable()) m_worker.join();
}
