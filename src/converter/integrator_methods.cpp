// IOrvIntegrator: the host's GPU switch, and the probe that decides whether the GPU road is worth
// taking on this machine (the GPU device's, src/gpu/gpu_device.h).
#include <mutex>

#include "com/com_guard.h"
#include "converter/video_converter.h"
#include "gpu/gpu_device.h"
#include "platform/text.h"

namespace {

constexpr INT kGpuAllowedProperty = 1;

}  // namespace

HRESULT CVideoConverter::Initialize(BSTR strRequest, BSTR* pstrResponce) {
    if (!pstrResponce) return E_POINTER;
    return ComGuard([&] {
        std::lock_guard lock(m_callLock);
        com::CBstr response{std::u16string_view()};
        m_bGpuAllowed = false;
        // The earlier probe's transcoder goes before the library is asked again; a conversion
        // that still uses it stops first.
        if (m_pRoad && m_pRoad->UsesGpuDevice()) CloseRoad();
        m_bGpuEndUntold = false;
        m_pGpuDevice.reset();
        m_pGpuDevice = gpu::CGpuDevice::Probe(m_log);

        // The probe's findings go to a host that asks for them; any other request gets the
        // empty answer.
        if (com::BstrView(strRequest) == kGpuReportRequest)
            response = com::CBstr(platform::WideToUtf16Lossy(m_pGpuDevice->Report()));
        *pstrResponce = response.Detach();
        return S_OK;
    });
}

HRESULT CVideoConverter::SetProperty(INT param, INT value) {
    if (param != kGpuAllowedProperty) return S_OK;
    // The polls and Save choose their road by it.
    std::lock_guard lock(m_callLock);
    m_bGpuAllowed = value != 0;
    return S_OK;
}
