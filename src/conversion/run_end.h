// The end of one run of a road, stage by stage: the output judged once, the end reported once (its
// code to the poll and to the sticky last error), the staged output committed or dropped, the
// run's temporary files removed, the road idle. Every road owns one and calls its stages in the
// order its end takes; each stage may be called again and then does nothing new.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>
#include <vector>

#include "conversion/staged_output.h"
#include "muravel/enums.h"
#include "road_seam/conversion_road.h"
#include "road_seam/safe_value.h"

namespace conversion {

// The media time a poll tells once the run has ended.
inline constexpr double kEndTime = -1.0;

class CRunEnd {
  public:
    // Reports into `lastError` and sets `state` idle; both outlive the end.
    CRunEnd(CSafeValue<TORVConverterErrorCode>& lastError, CSafeValue<TConversionState>& state)
        : m_lastError(lastError), m_state(state) {}
    // Drops a staged output that was never committed. Temporary files stay: only the stages
    // that remove them (RemoveTemporaries, Refuse, Stop) do, when the road takes them.
    ~CRunEnd() = default;
    CRunEnd(const CRunEnd&) = delete;
    CRunEnd& operator=(const CRunEnd&) = delete;

    // Reserves the temporary name beside `output` that the run writes; false (the reason in
    // *error) when nothing can be made there.
    bool StageOutput(const std::filesystem::path& output, std::error_code* error = nullptr);
    bool HasStagedOutput() const { return m_output.has_value(); }
    // Where the run writes; only while HasStagedOutput.
    const std::filesystem::path& StagedPath() const { return m_output->Path(); }

    // A file the run made that goes at its end and on Stop.
    void AddTemporary(std::filesystem::path file);
    // Gives `file` up: it has been moved away, or it is a result to keep.
    void ReleaseTemporary(const std::filesystem::path& file);
    // Removes the temporary files and forgets them.
    void RemoveTemporaries();

    // Runs `judgement` (which commits or drops the output) unless the run has been judged;
    // success when it has.
    TORVConverterErrorCode Judge(const std::function<TORVConverterErrorCode()>& judgement);
    // The run's outcome is known without a judgement (its failure was told otherwise).
    void MarkJudged() { m_bJudged = true; }
    bool Judged() const { return m_bJudged; }

    // Tells `code` to the poll (*pnCode, when there is a poll) and to the last error; the first
    // report of a run only, later ones are ignored.
    void Report(TORVConverterErrorCode code, TORVConverterErrorCode* pnCode);
    bool Reported() const { return m_reported.has_value(); }
    // The run reported a failure.
    bool Failed() const { return m_reported && *m_reported != ORV_CONVERTER_ERROR_SUCCESS; }

    // Keeps `code`, why the run cannot go on, for the next poll; the first one kept wins.
    void DeferFailure(TORVConverterErrorCode code);
    bool HasDeferredFailure() const { return m_deferred.has_value(); }
    // Reports the kept failure, which judges the run; false when none was kept.
    bool ReportDeferredFailure(TORVConverterErrorCode* pnCode);

    // Renames the staged output to its final name; false when it cannot (it is removed then).
    bool Commit(std::error_code* error = nullptr);
    // Removes the staged output unless it has been committed.
    void Drop() { m_output.reset(); }
    void GoIdle() { m_state.Set(TConversionState::kIdle); }

    // Start's refusal: nothing of the run stays, the road is idle and the last error says why;
    // no poll reports it.
    void Refuse(TORVConverterErrorCode code);
    // Close in the middle of a run: the staged output and the temporary files go.
    void Stop();

  private:
    CSafeValue<TORVConverterErrorCode>& m_lastError;
    CSafeValue<TConversionState>& m_state;
    std::optional<CStagedOutput> m_output;
    std::vector<std::filesystem::path> m_temporaries;
    std::optional<TORVConverterErrorCode> m_reported;
    std::optional<TORVConverterErrorCode> m_deferred;
    bool m_bJudged = false;
};

}  // namespace conversion
