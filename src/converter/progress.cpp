// Progress polls, cancellation and frame capture: the road the last Save chose answers.
#include <chrono>
#include <mutex>
#include <string>

#include "com/com_guard.h"
#include "conversion/frame_capture.h"
#include "converter/road_choice.h"
#include "converter/video_converter.h"
#include "gpu/gpu_device.h"
#include "gpu/gpu_road.h"
#include "platform/text.h"

namespace {

// The caller holds m_callLock during this wait, so other calls that need the lock can be held up
// just as long.
constexpr std::chrono::milliseconds kCloseWait{5000};

}  // namespace

HRESULT CVideoConverter::GetTimeProcessed(double* pVal) {
    TORVConverterErrorCode ignored = ORV_CONVERTER_ERROR_SUCCESS;
    return GetTimeProcessedEx(pVal, &ignored);
}

HRESULT CVideoConverter::GetTimeProcessedEx(double* pdTimeProcessed,
                                            TORVConverterErrorCode* pnInternalErrorCode) {
    // Both pointers are checked before either is written, and both values are set before the
    // guarded part, so a call that ends early leaves -1 and success behind.
    if (!pdTimeProcessed || !pnInternalErrorCode) return E_INVALIDARG;
    *pdTimeProcessed = -1.0;
    *pnInternalErrorCode = ORV_CONVERTER_ERROR_SUCCESS;
    return ComGuard([&] {
        std::lock_guard lock(m_callLock);
        // A road stays here after its Start has failed, and goes on answering until Close or the
        // next Save lets it go.
        if (m_pRoad) return m_pRoad->Poll(pdTimeProcessed, pnInternalErrorCode);
        // Nothing runs: the road of the current formats, never started, tells so.
        const bool gpuUsable = m_pGpuDevice && m_pGpuDevice->Usable();
        // With m_bGpuEndUntold clear, a GPU-capable format is answered by the process road. The
        // job has no output name or start time, which Save alone fills in.
        const std::unique_ptr<IConversionRoad> idle =
            MakeRoad(ChooseRoad(m_output.m_nOutputVideoFormat, m_output.m_nOutputAudioFormat,
                                m_bGpuAllowed, gpuUsable && m_bGpuEndUntold),
                     MakeJob(), RoadContext(), GpuRoadContext());
        return idle->Poll(pdTimeProcessed, pnInternalErrorCode);
    });
}

HRESULT CVideoConverter::Close() {
    return ComGuard([&] {
        std::lock_guard lock(m_callLock);
        return CloseRoad();
    });
}

HRESULT CVideoConverter::CloseRoad() {
    return ComGuard([&] {
        // There is no mutex before FinalConstruct has made it or after FinalRelease has dropped
        // it.
        if (!m_hConversionMutex) return S_OK;
        std::unique_lock lock(*m_hConversionMutex, std::defer_lock);
        // On a timeout the road is only marked idle and stays in m_pRoad, yet the result is S_OK.
        // Save and FinalRelease therefore drop the road themselves afterwards.
        if (!lock.try_lock_for(kCloseWait)) {
            if (m_pRoad) m_pRoad->ConversionState().Set(TConversionState::kIdle);
            return S_OK;
        }
        if (m_pRoad) {
            m_pRoad->Stop();
            LetRoadGo();
        }
        return S_OK;
    });
}

void CVideoConverter::LetRoadGo() {
    if (!m_pRoad) return;
    // Read before the reset, since the idle poll needs the answer once the road is gone. Without a
    // road the earlier flag stays, so a second call does not wipe it.
    m_bGpuEndUntold = m_pRoad->GpuEndUntold();
    m_pRoad.reset();
}

HRESULT CVideoConverter::SaveFrame(BSTR FileName, double Time) {
    return ComGuard([&]() -> HRESULT {
        // Converted strictly: a name that is no valid UTF-16 fails the call just as an empty one
        // does.
        const std::optional<std::string> output = platform::Utf16ToUtf8(com::BstrView(FileName));
        if (!output || output->empty()) return E_FAIL;
        std::string input;
        {
            // Only the input's name is read under the lock: no poll waits for the capture.
            std::lock_guard lock(m_callLock);
            input = platform::Utf16ToUtf8Lossy(m_bstrInputFileName.View());
        }
        return conversion::CaptureFrame(
                   platform::WideToUtf8Lossy(OptionValue(m_videoOptions, kToolDialectOption)),
                   input, *output, Time)
                   ? S_OK
                   : E_FAIL;
    });
}
