// The GPU road: the GPU transcoding library encodes the input's video into a temporary file on a
// worker of its own, then the converter tool muxes that video, copied, with the input's audio,
// converted as asked, into the output. Progress maps the GPU stage onto the first 85 % of the
// input's duration and the muxing onto the last 15 %.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "conversion/run_end.h"
#include "conversion/tool_run.h"
#include "road_seam/conversion_road.h"

struct IVideoTranscoder;
namespace gpu {
class CGpuDevice;
}

// What the GPU road takes beside the context every road shares.
struct TGpuRoadContext {
    // The device whose transcoder the road runs, held while the road lives; null or without a
    // transcoder, the road does not start.
    std::shared_ptr<const gpu::CGpuDevice> device;
    // The log of the GPU lines ("NVT").
    logs::CTaggedLog log;
};

class CGpuRoad final : public IConversionRoad {
  public:
    CGpuRoad(TConversionJob job, TRoadContext context, TGpuRoadContext gpu);
    ~CGpuRoad() override;

    HRESULT Start() override;
    HRESULT Poll(double* pdTimeProcessed, TORVConverterErrorCode* pnCode) override;
    // Also stops the transcoder's run this road started, whatever stage the state shows.
    void Stop() override;
    bool UsesGpuDevice() const override { return true; }
    bool GpuEndUntold() const override { return m_bEndUntold; }

    // Starts the GPU stage; false (the last error says why) when it did not start.
    bool SaveWithCUDA();
    // One poll; false when the conversion failed (every later poll says so again).
    bool GetCUDAProgress(double* pdTimeProcessed, TORVConverterErrorCode* pnCode);

    // The temporary GPU video file while it exists, and the muxing arguments, for tests.
    const std::wstring& TempFileName() const { return m_strTempFileName; }
    const std::vector<std::wstring>& MuxArguments() const { return m_szMuxArguments; }

  private:
    void GpuStagePoll(double* pdTimeProcessed, TORVConverterErrorCode* pnCode);
    void MuxingPoll(double* pdTimeProcessed, TORVConverterErrorCode* pnCode);
    // Notes the closing statistics and the error texts of one chunk of the tool's output.
    void ReadToolText(std::string_view chunk, TORVConverterErrorCode* pnCode);
    // The end of a failed conversion: `code` reported once, nothing left behind.
    void Fail(TORVConverterErrorCode code, TORVConverterErrorCode* pnCode);
    // Judges the muxed output on the file itself and puts it in place; the failure when it is no
    // good. Once per run: it goes through m_end.Judge.
    TORVConverterErrorCode JudgeAndPlaceOutput();
    void RemoveTempFile();

    // The context every road shares, with the log of the GPU lines.
    struct TContext : TRoadContext {
        logs::CTaggedLog gpuLog;
    };

    TConversionJob m_job;
    TContext m_context;
    std::shared_ptr<const gpu::CGpuDevice> m_pDevice;
    IVideoTranscoder* m_pGpuTranscoder;
    // A run of the transcoder started here that no Stop has stopped yet.
    bool m_bTranscoderRuns = false;
    // Started, and no poll has returned the end yet.
    bool m_bEndUntold = false;
    // The temporary file the library writes, empty when there is none.
    std::wstring m_strTempFileName;
    // The run's end: the muxed output, renamed to the output's name once judged good, and the
    // temporary file.
    conversion::CRunEnd m_end{m_context.lastError, m_conversionState};
    std::unique_ptr<conversion::CToolRun> m_pExecute;
    std::vector<std::wstring> m_szMuxArguments;
    double m_dTimeProcessed = 0.0;
    // The tool printed its closing statistics (while running or after its end).
    bool m_bClosingSeen = false;
    TORVConverterErrorCode m_textCode = ORV_CONVERTER_ERROR_SUCCESS;
};
