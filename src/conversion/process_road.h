// The process road: the converter tool converts the input in a child process, optionally after
// an audio pre-pass that decodes the input audio into a temporary WAV file.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "conversion/current_output_rules.h"
#include "conversion/geometry.h"
#include "conversion/staged_output.h"
#include "conversion/tool_dialect.h"
#include "conversion/tool_run.h"
#include "converter/conversion_road.h"

class CProcessRoad final : public IConversionRoad {
  public:
    CProcessRoad(TConversionJob job, TRoadContext context);
    ~CProcessRoad() override;

    HRESULT Start() override { return SaveWithConverterTool(); }
    HRESULT Poll(double* pdTimeProcessed, TORVConverterErrorCode* pnCode) override {
        return GetConverterToolProgress(pdTimeProcessed, pnCode);
    }
    void Stop() override;

    // Starts the converter tool; E_FAIL when its command line cannot be passed on whole.
    HRESULT SaveWithConverterTool();
    // Runs the audio pre-pass into a temporary WAV file when the input audio needs one.
    void RunAudioPrePass();
    // The current dialect's choices for what the host left at 0
    // (conversion/current_output_rules.h).
    void ApplyCurrentJobRules();
    HRESULT GetConverterToolProgress(double* pdTimeProcessed, TORVConverterErrorCode* pnCode);
    void RunningPoll(double* pdTimeProcessed, TORVConverterErrorCode* pnCode);
    void FinalPoll(double* pdTimeProcessed, TORVConverterErrorCode* pnCode);
    // True when the selected input audio went through the pre-pass and its WAV is still there.
    bool HasPrePassWav() const;
    void RemovePrePassWav();

    // Judges the finished output on the file itself and puts it in place; the failure when it
    // is no good (then nothing is left of it).
    TORVConverterErrorCode JudgeAndPlaceOutput();

    // The job as the road settled it (geometry, bit rate), for diagnostics and tests.
    const TConversionJob& Job() const { return m_job; }

  private:
    TConversionJob m_job;
    TRoadContext m_context;
    // The run of the converter tool; at most one exists.
    std::unique_ptr<conversion::CToolRun> m_pExecute;
    // What the tool writes, put at the output's name once judged good.
    std::optional<conversion::CStagedOutput> m_output;
    conversion::CErrorTextCounter m_errors;
    std::wstring m_strAudioWavFile;
    // Set when the output is made for a device: the host left its size at 0.
    std::optional<conversion::TDeviceProfile> m_device;
    double m_dTimeProcessed = 0.0;
    double m_dProgressBase = 0.0;
};
