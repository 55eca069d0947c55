// The MP3 road: the MP3 encoder on the input itself when it is a PCM WAV file, else on the WAV
// stage's stream, through a pipe from one child to the other (both run at once, no WAV file is
// made); its result is judged once both have ended and put in place at the output path.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "audio/mp3/id3v2_texts.h"
#include "audio/wav_stage/wav_stage_road.h"
#include "com/bstr.h"
#include "conversion/run_end.h"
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

    // Starts the road: the encoder on the input itself when it is a PCM WAV file, else the
    // encoder on a pipe and then the WAV stage writing into it.
    void SaveToMp3();
    // Starts the encoder on the file `input`, or on what the WAV stage writes into `stream` when
    // one is given, writing `output` (through a temporary file when the output path is not plain
    // ASCII); true when it was started.
    bool LaunchLame(std::string_view input, const com::CBstr& output,
                    std::shared_ptr<platform::ChildPipe> stream = nullptr);
    // The progress poll of the road; always S_OK.
    HRESULT GetMp3Progress(double* pdTimeProcessed, TORVConverterErrorCode* pnCode);
    // Places the encoder's temporary result (written outside the output's directory for a name
    // that is not plain ASCII) where the output is staged; false when it could be neither moved
    // nor copied there (the temporary file is then kept).
    bool MoveTempFileToOutput();
    // Fills m_strTempFileName with a new temporary file, or leaves it empty.
    void MakeTempFileName();

    // The road's state, for diagnostics and tests.
    const std::string& TempFileName() const { return m_strTempFileName; }
    bool HasEncoderRun() const { return m_pExecute != nullptr; }

  private:
    // Judges the encoder's finished output on the file itself and puts it in place; the failure
    // when it is no good. Once per run: it goes through m_end.Judge.
    TORVConverterErrorCode JudgeAndPlaceOutput();
    // A PCM WAV input goes to the encoder as it is, whole, whatever the interval.
    bool EncodesInputFile() const;
    // Removes the encoder's temporary result, if there is one.
    void RemoveTempFile();
    // The tags as the encoder gets them, each text clipped to what its command line carries
    // (logged), the rest kept for CompleteClippedTags.
    TInputTags LameTags();
    // Appends what the encoder did not get to the frames of its ID3v2 tag in the staged output.
    void CompleteClippedTags();
    // The WAV stage failed: the encoder, which read a broken stream, is stopped and what it wrote
    // goes. When the encoder could not write its output, that is the failure (the WAV stage
    // only lost its reader then).
    void FailAfterWavStage(TORVConverterErrorCode* pnCode);

    // The encoder's run.
    std::unique_ptr<conversion::CToolRun> m_pExecute;
    // The run's end: what the encoder writes (directly, or through m_strTempFileName, its
    // temporary file), renamed to the output's name once judged good; why the road could not
    // start, which its first poll reports.
    conversion::CRunEnd m_end{m_context.lastError, m_conversionState};
    com::CBstr m_bstrStagedFileName;
    // The encoder said it could not create or write its output.
    bool m_bOutputFailed = false;
    std::string m_strTempFileName;  // UTF-8
    // The parts of the texts the encoder got clipped, for its ID3v2 tag.
    std::vector<audio::TClippedRest> m_tagRests;
};
