// The MP3 road: the WAV stage (unless the input is a PCM WAV file already), then the MP3 encoder
// on the WAV file, whose result is put in place at the output path.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "audio/wav_stage/wav_stage_road.h"
#include "com/bstr.h"
#include "conversion/staged_output.h"
#include "conversion/tool_run.h"

class CMp3Road final : public audio::CWavStageRoad {
  public:
    CMp3Road(TConversionJob job, TRoadContext context);
    ~CMp3Road() override;

    HRESULT Start() override {
        SaveToMp3();
        return S_OK;
    }
    HRESULT Poll(double* pdTimeProcessed, TORVConverterErrorCode* pnCode) override {
        return GetMp3Progress(pdTimeProcessed, pnCode);
    }
    void Stop() override;

    // Starts the road: the encoder on the input itself when it is a PCM WAV file, else the WAV
    // stage first.
    void SaveToMp3();
    // Starts the encoder on `input`, writing `output` (through a temporary file when the output
    // path is not plain ASCII); true when it was started.
    bool LaunchLame(const com::CBstr& input, const com::CBstr& output);
    // The progress poll of the road: S_OK, or E_FAIL when the encoder stage could not follow the
    // WAV stage.
    HRESULT GetMp3Progress(double* pdTimeProcessed, TORVConverterErrorCode* pnCode);
    // Places the encoder's temporary result (written outside the output's directory for a name
    // that is not plain ASCII) where the output is staged; false when it could be neither moved
    // nor copied there (the temporary file is then kept).
    bool MoveTempFileToOutput();
    // Fills m_strTempFileName with a new temporary file, or leaves it empty.
    void MakeTempFileName();

    // The road's state, for diagnostics and tests.
    const std::wstring& TempFileName() const { return m_strTempFileName; }
    bool HasEncoderRun() const { return m_pExecute != nullptr; }

  private:
    // Judges the encoder's finished output on the file itself and puts it in place; the failure
    // when it is no good.
    TORVConverterErrorCode JudgeAndPlaceOutput();

    // The encoder's run.
    std::unique_ptr<conversion::CToolRun> m_pExecute;
    // What the encoder writes (directly, or through m_strTempFileName), renamed to the output's
    // name once judged good.
    std::optional<conversion::CStagedOutput> m_output;
    com::CBstr m_bstrStagedFileName;
    // The encoder said it could not create or write its output.
    bool m_bOutputFailed = false;
    // Why the road could not start; its first poll reports it.
    TORVConverterErrorCode m_startFailure = ORV_CONVERTER_ERROR_SUCCESS;
    std::wstring m_strTempFileName;
    bool m_bRunJudged = false;
};
