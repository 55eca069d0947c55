// IOrvIntegrator: the host's GPU switch, and the probe that decides whether the GPU road is worth
// taking on this machine.
#include <sstream>

#include "com/com_guard.h"
#include "converter/video_converter.h"
#include "formats/output_formats.h"
#include "gpu/cpu_estimate.h"
#include "gpu/cuda_library.h"
#include "gpu/gpu_road.h"
#include "platform/text.h"

namespace {

constexpr INT kGpuAllowedProperty = 1;

}  // namespace

// Answers for the format and the library alone: neither m_bGpuUsable nor m_bGpuAllowed is read, so
// true here does not mean that Initialize found the GPU worth using.
bool CVideoConverter::CanUseCUDA(TORVVideoFormatType format) const {
    return IsGpuCapableFormat(format) && gpu::IsCUDAAvailable();
}

// Replaces the earlier probe's state, then measures the GPU against the CPU estimate. Finding no
// usable GPU is still S_OK; the host learns of it from the report text. A null pstrResponce is
// refused before any state changes.
HRESULT CVideoConverter::Initialize(BSTR strRequest, BSTR* pstrResponce) {
    if (!pstrResponce) return E_POINTER;
    return ComGuard([&] {
        com::CBstr response{std::u16string_view()};
        // Each probe withdraws the host's permission, so SetProperty has to come after Initialize
        // to have effect.
        m_bGpuAllowed = false;
        const std::uint32_t cpu = CpuPerformanceEstimate();
        if (m_pGpuTranscoder) {
            // The earlier probe's transcoder goes; a conversion that still uses it stops first.
            if (dynamic_cast<CGpuRoad*>(m_pRoad.get())) Close();
            gpu::FreeCUDATranscoder(m_pGpuTranscoder);
        }
        m_pGpuTranscoder = nullptr;
        m_bGpuUsable = false;
        m_bGpuRoad = false;

        TCUDAInfo info{};
        double ratio = 0.0;
        const bool available = gpu::IsCUDAAvailable();
        if (available) {
            m_bGpuUsable = gpu::CreateCUDATranscoder(&m_pGpuTranscoder);
            // Success without a transcoder counts as no GPU, since the calls below need the
            // pointer.
            if (!m_pGpuTranscoder) m_bGpuUsable = false;
            if (m_bGpuUsable) {
                // A record the library could not fill tells nothing: no GPU to use.
                if (!gpu::GetCUDAInfo(m_pGpuTranscoder, &info)) {
                    // Drops whatever was partly filled in. The transcoder is kept, so the report
                    // still prints its GPU lines, with an empty name, 0 U and ratio 0.
                    info = TCUDAInfo{};
                    m_bGpuUsable = false;
                    MURAVEL_LOG(m_log, kLevelStep) << L"   GPU information not available";
                }
                // Bounds the name even when the library filled the whole array.
                info.szName[sizeof info.szName - 1] = '\0';
                ratio = static_cast<double>(info.nPerformance) / static_cast<double>(cpu);
            }
            if (m_bGpuUsable) {
                const std::wstring name = platform::AnsiToWide(info.szName);
                MURAVEL_LOG(m_log, kLevelStep)
                    << L"   GPU '" << name << L"' performance: " << info.nPerformance
                    << L" U, ratio: *" << ratio << L"*";
                // The GPU must at least match the CPU: 300 U against 200 U gives 1.5 and stays
                // usable, 150 U gives 0.75 and does not.
                if (ratio < 1.0)
                    m_bGpuUsable = false;
                else
                    MURAVEL_LOG(m_log, kLevelStep)
                        << L"*** nVidia CUDA GPU H.264 encoding is possible (" << name << L")";
            }
        }
        MURAVEL_LOG(m_log, kLevelStep) << L"   CPU performance: " << cpu << L" U";

        // The probe's findings go to a host that asks for them; any other request gets the
        // empty answer.
        if (com::BstrView(strRequest) == kGpuReportRequest) {
            std::wostringstream report;
            report << L"CUDA available: " << (available ? L"yes" : L"no") << L"\n";
            // Depends on the transcoder, not on m_bGpuUsable, so a GPU found too slow is still
            // described, followed by "GPU usable: no".
            if (m_pGpuTranscoder) {
                report << L"GPU: " << platform::AnsiToWide(info.szName) << L"\n"
                       << L"GPU performance: " << info.nPerformance << L" U\n"
                       << L"Ratio: " << ratio << L"\n";
            }
            report << L"CPU performance: " << cpu << L" U\n"
                   << L"GPU usable: " << (m_bGpuUsable ? L"yes" : L"no") << L"\n"
                   << L"GPU formats:";
            for (const TVideoFormatRow& row : VideoFormatRows())
                if (row.gpuCapable) report << L" " << static_cast<int>(row.format);
            report << L"\n";
            response = com::CBstr(platform::WideToUtf16Lossy(report.str()));
        }
        *pstrResponce = response.Detach();
        return S_OK;
    });
}

// An unknown param is ignored and still answered with S_OK; for the known one, any nonzero value
// allows the GPU.
HRESULT CVideoConverter::SetProperty(INT param, INT value) {
    if (param == kGpuAllowedProperty) m_bGpuAllowed = value != 0;
    return S_OK;
}
