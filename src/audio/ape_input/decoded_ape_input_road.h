// The road of an APE input whose audio is converted: our decoder first writes the interval's
// samples into a temporary WAV file on a worker (Save returns at once, a poll meanwhile tells a
// time of 0), then the road the output takes converts that WAV file as its input. The WAV file
// goes at the end, on failure and on Close.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "audio/ape_input/interval_wav.h"
#include "conversion/run_end.h"
#include "road_seam/conversion_road.h"

class CDecodedApeInputRoad final : public IConversionRoad {
  public:
    // Makes the road that converts a job's input, not started.
    using TRoadMaker = std::function<std::unique_ptr<IConversionRoad>(TConversionJob)>;

    CDecodedApeInputRoad(TConversionJob job, TRoadContext context, TRoadMaker makeRoad);
    ~CDecodedApeInputRoad() override;

    HRESULT Start() override;
    HRESULT Poll(double* pdTimeProcessed, TORVConverterErrorCode* pnCode) override;
    void Stop() override;

  private:
    enum class TDecode : int { kRunning, kDone, kFailed };

    void Decode();
    // After the decode: the next road on the WAV file, or the end with the decode's failure.
    void StartNextRoad(double* pdTimeProcessed, TORVConverterErrorCode* pnCode);
    void EndWith(TORVConverterErrorCode code, double* pdTimeProcessed,
                 TORVConverterErrorCode* pnCode);
    void StopDecode();

    TConversionJob m_job;
    TRoadContext m_context;
    TRoadMaker m_makeRoad;
    // The road on the decoded WAV file, once the decode has ended well (or a never-started one
    // that answers polls before Start).
    std::unique_ptr<IConversionRoad> m_pNext;
    std::filesystem::path m_wav;
    // The end of the decode: its failure reported, the WAV file (the run's only temporary file)
    // removed. The next road ends its own part.
    conversion::CRunEnd m_end{m_context.lastError, m_conversionState};
    bool m_bStarted = false;

    std::thread m_worker;
    std::atomic<bool> m_bStopping{false};
    std::atomic<TDecode> m_decode{TDecode::kRunning};
    // Written by the worker before it stores kDone or kFailed, read after.
    audio::TIntervalWav m_written;
    TORVConverterErrorCode m_decodeFailure = ORV_CONVERTER_ERROR_SUCCESS;
};
