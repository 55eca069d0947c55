/*
 * Keeps the end of a run in a few optionals and one flag, so that repeated calls change nothing:
 * the first reported code and the first deferred failure win, and a second judgement is skipped.
 */
#include "conversion/run_end.h"

#include <algorithm>
#include <utility>

#include "platform/files.h"

namespace conversion {

bool CRunEnd::StageOutput(const std::filesystem::path& output, std::error_code* error) {
    m_output = CStagedOutput::Beside(output, error);
    return m_output.has_value();
}

void CRunEnd::AddTemporary(std::filesystem::path file) { m_temporaries.push_back(std::move(file)); }

void CRunEnd::ReleaseTemporary(const std::filesystem::path& file) {
    m_temporaries.erase(std::remove(m_temporaries.begin(), m_temporaries.end(), file),
                        m_temporaries.end());
}

void CRunEnd::RemoveTemporaries() {
    for (const std::filesystem::path& file : m_temporaries) platform::DeleteFile(file);
    m_temporaries.clear();
}

TORVConverterErrorCode CRunEnd::Judge(const std::function<TORVConverterErrorCode()>& judgement) {
    // A repeated call answers success even when the first judgement failed, so the caller must
    // keep the code of that first call.
    if (m_bJudged) return ORV_CONVERTER_ERROR_SUCCESS;
    m_bJudged = true;
    return judgement();
}

void CRunEnd::Report(TORVConverterErrorCode code, TORVConverterErrorCode* pnCode) {
    if (m_reported) return;
    m_reported = code;
    if (pnCode) *pnCode = code;
    m_lastError.Set(code);
}

void CRunEnd::DeferFailure(TORVConverterErrorCode code) {
    if (!m_deferred) m_deferred = code;
}

bool CRunEnd::ReportDeferredFailure(TORVConverterErrorCode* pnCode) {
    if (!m_deferred) return false;
    // The exchange empties the slot before reporting, so the next call returns false.
    Report(*std::exchange(m_deferred, std::nullopt), pnCode);
    MarkJudged();
    return true;
}

bool CRunEnd::Commit(std::error_code* error) { return m_output && m_output->Commit(error); }

void CRunEnd::Refuse(TORVConverterErrorCode code) {
    // The files go before the road turns idle; m_reported stays unset, as no poll is involved.
    Drop();
    RemoveTemporaries();
    GoIdle();
    m_lastError.Set(code);
}

void CRunEnd::Stop() {
    Drop();
    RemoveTemporaries();
}

}  // namespace conversion
