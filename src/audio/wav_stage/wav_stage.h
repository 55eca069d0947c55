// The WAV stage: the converter tool decodes the input's audio into a temporary WAV file that an
// encoder (MP3) or the compressor (APE) takes next, or streams it into an encoder that runs at the
// same time. The road that runs it owns it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "audio/wav_stage/wav_format.h"
#include "com/bstr.h"
#include "conversion/tool_run.h"
#include "road_seam/conversion_road.h"

namespace platform {
class ChildPipe;
}

namespace audio {

// What a poll of the WAV stage tells its road; the values are the ones the road's logs know.
enum class TWavProgress : int {
    kFailed = 0,  // no run, or the run failed
    kRunning = 1,
    kFinished = 100,
};

// Whether the WAV stage is its road's current stage; the values are the ones the logs know.
enum class TWavStageState : std::int32_t {
    kNotCurrent = 0,
    kCurrent = 1,
};

// File names of the audio roads: the converter's names as paths of the platform and back.
std::filesystem::path FilePath(std::u16string_view name);
std::wstring WideName(const std::filesystem::path& path);

class CWavStage {
  public:
    // The stage reads and adjusts the road's `job`, reports through `context` and `errors`, and
    // keeps the road's time line in `timeProcessed`; all of them outlive it. The road's
    // `wavFormat` says what the WAV holds.
    CWavStage(TConversionJob& job, const TRoadContext& context,
              conversion::CErrorTextCounter& errors, double& timeProcessed,
              TWavFormatRule wavFormat);

    // Starts the converter tool decoding the input's audio into a new temporary WAV file, whose
    // path goes to `wavFileName`; true when the tool was started.
    bool SaveToWav(com::CBstr& wavFileName);
    // Starts the converter tool writing the WAV into `pipe`, whose other end an encoder reads
    // meanwhile; no file is made. True when the tool was started.
    bool StreamWav(std::shared_ptr<platform::ChildPipe> pipe);
    // One poll of the stage; the time is the first half of the road's time line, or all of it
    // for a stream (the encoder reports none of its own then). A stream's end is judged on the
    // tool's text and exit status, there being no file to look at.
    TWavProgress GetWavProgress(double* pdTimeProcessed, TORVConverterErrorCode* pnCode);
    // Kills a running stage (Close).
    void Stop();

    TWavStageState m_nStage = TWavStageState::kNotCurrent;

  private:
    // Starts the tool on the job's audio, writing the file `wavPath`, or into `stream` when one
    // is given.
    bool StartTool(const std::string& wavPath, std::shared_ptr<platform::ChildPipe> stream);

    // A stage that could not start reports it at its first poll.
    TORVConverterErrorCode m_startFailure = ORV_CONVERTER_ERROR_SUCCESS;
    TConversionJob& m_job;
    const TRoadContext& m_context;
    conversion::CErrorTextCounter& m_errors;
    double& m_dTimeProcessed;
    TWavFormatRule m_wavFormat;
    std::unique_ptr<conversion::CToolRun> m_pExecute;
    std::filesystem::path m_wavPath;
    bool m_bStreamed = false;
};

}  // namespace audio
