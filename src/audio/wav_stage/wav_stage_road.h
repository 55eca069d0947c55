// What the two roads that encode from a WAV file share: the job and context, the count of error
// texts, the time line, the WAV stage, and the name of the WAV file.
#pragma once

#include <utility>

#include "audio/wav_stage/wav_stage.h"
#include "com/bstr.h"
#include "conversion/output_length.h"
#include "conversion/tool_run.h"
#include "road_seam/conversion_road.h"

namespace audio {

class CWavStageRoad : public IConversionRoad {
  public:
    // The road's state, for diagnostics and tests.
    const CWavStage& WavStage() const { return m_wavStage; }
    bool HasWavFile() const { return !m_bstrWavFileName.View().empty(); }

  protected:
    CWavStageRoad(TConversionJob job, TRoadContext context, TWavFormatRule wavFormat)
        : m_job(std::move(job)),
          m_context(context),
          m_errors(&m_context.lastError),
          m_wavStage(m_job, m_context, m_errors, m_dTimeProcessed, wavFormat) {
        m_errors.JudgeReportsBy([this](TORVConverterErrorCode code) {
            return conversion::JudgeInputOfFailedRun(code, m_job, m_context.log);
        });
    }

    TConversionJob m_job;
    TRoadContext m_context;
    conversion::CErrorTextCounter m_errors;
    double m_dTimeProcessed = 0.0;
    CWavStage m_wavStage;
    com::CBstr m_bstrWavFileName;
};

}  // namespace audio
