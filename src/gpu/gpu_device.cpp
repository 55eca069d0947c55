/*
 * Asks the GPU library for a device, a transcoder and a description, and settles whether the GPU
 * is worth using. Probe runs Find, which goes on to Describe and JudgeRatio; once the transcoder
 * exists, the later steps can only withdraw m_bUsable. Callers get the device as const, so the
 * findings stay as the probe left them.
 */
#include "gpu/gpu_device.h"

#include <sstream>

#include "formats/output_formats.h"
#include "gpu/cpu_estimate.h"
#include "gpu/cuda_library.h"
#include "platform/text.h"

namespace gpu {

CGpuDevice::~CGpuDevice() { Library().FreeCUDATranscoder(m_pTranscoder); }

// A binding given to the constructor is not owned and must outlive the device, since the
// destructor still calls it.
const CCudaLibrary& CGpuDevice::Library() const { return m_pLibrary ? *m_pLibrary : CudaLibrary(); }

std::shared_ptr<const CGpuDevice> CGpuDevice::Probe(const logs::CTaggedLog& log,
                                                    const CCudaLibrary* library) {
    // Made first, so that a transcoder the probe creates has its owner at once.
    auto device = std::make_shared<CGpuDevice>(library);
    device->Find(log);
    return device;
}

void CGpuDevice::Find(const logs::CTaggedLog& log) {
    // Needed before Describe, which divides by it; the estimate is at least 1.
    m_nCpuPerformance = CpuPerformanceEstimate();
    m_bAvailable = Library().IsCUDAAvailable();
    if (m_bAvailable) {
        m_bUsable = Library().CreateCUDATranscoder(&m_pTranscoder);
        // A true answer without a stored transcoder counts as a failure, so Describe does not run
        // with null.
        if (!m_pTranscoder) m_bUsable = false;
        if (m_bUsable) Describe(log);
        // Asked again because Describe may have withdrawn it.
        if (m_bUsable) JudgeRatio(log);
    }
    MURAVEL_LOG(log, kLevelStep) << L"   CPU performance: " << m_nCpuPerformance << L" U";
}

void CGpuDevice::Describe(const logs::CTaggedLog& log) {
    // A record the library could not fill tells nothing: no GPU to use.
    if (!Library().GetCUDAInfo(m_pTranscoder, &m_info)) {
        m_info = TCUDAInfo{};
        m_bUsable = false;
        MURAVEL_LOG(log, kLevelStep) << L"   GPU information not available";
    }
    // The name comes from the library; the forced zero bounds it before it is read as text.
    m_info.szName[sizeof m_info.szName - 1] = '\0';
    // 6900 U against 3450 U gives 2.0; a record cleared above gives 0.
    m_dRatio = static_cast<double>(m_info.nPerformance) / static_cast<double>(m_nCpuPerformance);
}

void CGpuDevice::JudgeRatio(const logs::CTaggedLog& log) {
    const std::wstring name = platform::AnsiToWide(m_info.szName);
    MURAVEL_LOG(log, kLevelStep) << L"   GPU '" << name << L"' performance: " << m_info.nPerformance
                                 << L" U, ratio: *" << m_dRatio << L"*";
    if (m_dRatio < 1.0)
        m_bUsable = false;
    else
        MURAVEL_LOG(log, kLevelStep)
            << L"*** nVidia CUDA GPU H.264 encoding is possible (" << name << L")";
}

bool CGpuDevice::CanEncode(TORVVideoFormatType format) const {
    return m_bUsable && IsGpuCapableFormat(format) && Library().IsCUDAAvailable();
}

std::wstring CGpuDevice::Report() const {
    std::wostringstream report;
    report << L"CUDA available: " << (m_bAvailable ? L"yes" : L"no") << L"\n";
    // Depends on the transcoder and not on m_bUsable, so a GPU turned down for its ratio still
    // shows its figures.
    if (m_pTranscoder) {
        report << L"GPU: " << platform::AnsiToWide(m_info.szName) << L"\n"
               << L"GPU performance: " << m_info.nPerformance << L" U\n"
               << L"Ratio: " << m_dRatio << L"\n";
    }
    report << L"CPU performance: " << m_nCpuPerformance << L" U\n"
           << L"GPU usable: " << (m_bUsable ? L"yes" : L"no") << L"\n"
           << L"GPU formats:";
    for (const TVideoFormatRow& row : VideoFormatRows())
        if (row.gpuCapable) report << L" " << static_cast<int>(row.format);
    report << L"\n";
    return report.str();
}

}  // namespace gpu
