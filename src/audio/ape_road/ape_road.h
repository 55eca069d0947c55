// The APE road: our compressor on a worker thread, straight from a PCM WAV input, re-compressing
// an APE input, or after the WAV stage for anything else.
#pragma once

#include <cstdint>
#include <memory>

#include "audio/ape_road/monkey.h"
#include "audio/wav_stage/wav_stage_road.h"
#include "com/bstr.h"
#include "conversion/run_end.h"

namespace audio {
// What the WAV stage writes for the compressor: the host's rate, or the input's, and the input's
// depth.
TWavFormat ApeWavFormat(int hostSampleRate, int inputBits);
}  // namespace audio

class CApeRoad final : public audio::CWavStageRoad {
  public:
    CApeRoad(TConversionJob job, TRoadContext context);
    // Waits for the worker of a compression that still runs.
    ~CApeRoad() override;

    HRESULT Start() override;
    HRESULT Poll(double* pdTimeProcessed, TORVConverterErrorCode* pnCode) override {
        return GetMonkeyProgress(pdTimeProcessed, pnCode);
    }
    // Stops a running compression or WAV stage and removes the WAV file; the caller holds the
    // conversion lock.
    void Stop() override;

    // Starts the road. 0, or 1 when the conversion lock could not be taken.
    std::int32_t SaveToApe(const com::CBstr& output);
    // The progress poll of the road; always S_OK.
    HRESULT GetMonkeyProgress(double* pdTimeProcessed, TORVConverterErrorCode* pnCode);
    // Stops a running compression and waits for its worker.
    void StopMonkey();

    // The road's state, for diagnostics and tests.
    CMonkey* Monkey() const { return m_pMonkey.get(); }

    // MonkeyProgress1's values: whether the compressor is the road's stage.
    static constexpr std::int32_t kCompressorStage = -1;
    static constexpr std::int32_t kOtherStage = 0;
    // MonkeyProgress2 while the WAV stage runs.
    static constexpr std::int32_t kWavStageRuns = -1;

    // kCompressorStage while the compressor is the road's stage, else kOtherStage.
    std::int32_t MonkeyProgress1 = kOtherStage;
    // The compressor's last progress, or kWavStageRuns.
    std::int32_t MonkeyProgress2 = 0;

  private:
    // The poll of the compressor's stage.
    void CompressorPoll(double* pdTimeProcessed, TORVConverterErrorCode* pnCode);
    // Judges the ended compression: its result, then its file; the output is put in place or
    // dropped. The failure when it is no good. Once per run: it goes through m_end.Judge.
    TORVConverterErrorCode JudgeCompression();
    // Judges the finished compression on its file and puts it in place; the failure when it is
    // no good.
    TORVConverterErrorCode JudgeAndPlaceOutput();

    std::unique_ptr<CMonkey> m_pMonkey;
    // The run's end: what the compressor writes, renamed to the output's name once judged good;
    // the WAV stage's file; why the road could not start, which its first poll reports.
    conversion::CRunEnd m_end{m_context.lastError, m_conversionState};
    com::CBstr m_bstrStagedFileName;
    // The WAV stage makes the interval asked for; a WAV or APE input is compressed whole.
    bool m_bHonoursInterval = false;
};
