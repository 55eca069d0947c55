// The process road: the converter tool converts the input in a child process, optionally after
// an audio pre-pass that decodes the input audio of the interval into a temporary WAV file. The
// pre-pass is the road's first stage: Save starts it and returns, and its end starts the tool.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "conversion/current_output_rules.h"
#include "conversion/geometry.h"
#include "conversion/pre_pass_stage.h"
#include "conversion/run_end.h"
#include "conversion/tool_dialect.h"
#include "conversion/tool_run.h"
#include "road_seam/conversion_road.h"

// The stage the road is in; the values are the ones its diagnostics know.
enum class TProcessStage : std::int32_t {
    kNone = 0,       // not started, failed or ended
    kPrePass = 1,    // the audio pre-pass runs; the converter tool follows
    kConverter = 2,  // the converter tool runs (or has ended and awaits the final poll)
};

class CProcessRoad final : public IConversionRoad {
  public:
    CProcessRoad(TConversionJob job, TRoadContext context);
    ~CProcessRoad() override;

    HRESULT Start() override { return SaveWithConverterTool(); }
    HRESULT Poll(double* pdTimeProcessed, TORVConverterErrorCode* pnCode) override {
        return GetConverterToolProgress(pdTimeProcessed, pnCode);
    }
    void Stop() override;

    // Starts the audio pre-pass when the input audio needs one, else the converter tool; E_FAIL
    // when the tool's command line cannot be passed on whole. It returns at once.
    HRESULT SaveWithConverterTool();
    // The current dialect's choices for what the host left at 0
    // (conversion/current_output_rules.h).
    void ApplyCurrentJobRules();
    // Logs the tags the muxer's limits clipped and writes the metadata file the command names
    // (a temporary of the run); false when the file cannot be written.
    bool PrepareCurrentTags(conversion::TConversionCommand& command);
    HRESULT GetConverterToolProgress(double* pdTimeProcessed, TORVConverterErrorCode* pnCode);
    void RunningPoll(double* pdTimeProcessed, TORVConverterErrorCode* pnCode);
    void FinalPoll(double* pdTimeProcessed, TORVConverterErrorCode* pnCode);
    // True when the selected input audio went through the pre-pass and its WAV is still there.
    bool HasPrePassWav() const;
    void RemovePrePassWav();

    // The job as the road settled it (geometry, bit rate), for diagnostics and tests.
    const TConversionJob& Job() const { return m_job; }
    TProcessStage Stage() const { return m_stage.load(); }

  private:
    // Judges the finished output on the file itself and puts it in place; the failure when it
    // is no good (then nothing is left of it). Once per run: it goes through m_end.Judge.
    // `whole`: the tool ran to its end, so the output must reach the length the input promised;
    // a run Close ended keeps what it converted.
    TORVConverterErrorCode JudgeAndPlaceOutput(bool whole);
    // What the pre-pass runs, decided before the current dialect's rules change the job.
    struct TPrePassPlan {
        std::filesystem::path tool;
        std::filesystem::path wav;
        std::vector<std::wstring> arguments;
    };
    // Names the temporary WAV file and makes the pre-pass command when the input audio needs
    // one; nothing when it does not, or no temporary file can be made (then the tool reads the
    // input's audio itself).
    std::optional<TPrePassPlan> PlanAudioPrePass();
    // Starts the pre-pass when there is one, else the converter tool `tool` on `arguments`; E_FAIL
    // (the run refused) for a command line the system cannot pass on whole.
    HRESULT StartRun(const std::filesystem::path& tool, const std::vector<std::wstring>& arguments,
                     std::optional<TPrePassPlan> prePass);
    // On the pre-pass worker: starts the converter tool, or keeps the failure for the next poll.
    void OnPrePassEnd(TORVConverterErrorCode result);
    // A poll during the pre-pass: a time of 0 while it runs, its failure once it has ended.
    void PrePassPoll(double* pdTimeProcessed, TORVConverterErrorCode* pnCode);

    TConversionJob m_job;
    TRoadContext m_context;
    // The run of the converter tool; at most one exists.
    std::unique_ptr<conversion::CToolRun> m_pExecute;
    // The run's end: what the tool writes, put at the output's name once judged good, and the
    // pre-pass's WAV file.
    conversion::CRunEnd m_end{m_context.lastError, m_conversionState};
    conversion::CErrorTextCounter m_errors;
    std::string m_strAudioWavFile;  // UTF-8
    // Set when the output is made for a device: the host left its size at 0.
    std::optional<conversion::TDeviceProfile> m_device;
    double m_dTimeProcessed = 0.0;
    double m_dProgressBase = 0.0;

    // The stage and what the pre-pass hands on; guarded by the context's conversion mutex
    // (the stage is also read alone, for diagnostics).
    std::atomic<TProcessStage> m_stage{TProcessStage::kNone};
    std::unique_ptr<conversion::CPrePassStage> m_prePass;
    // The converter tool's arguments, kept for the pre-pass's end.
    std::vector<std::wstring> m_arguments;
};
