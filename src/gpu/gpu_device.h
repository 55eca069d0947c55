// The GPU as one probe of the GPU transcoding library found it: whether the library reports a
// device, the transcoder the probe created, the GPU's name and performance figure against the
// CPU's (`cpu_estimate.h`), and so whether the GPU road is worth taking on this machine. The
// converter holds the device of its last probe and each GPU road the device whose transcoder it
// runs; the last holder to let it go hands the transcoder back to the library.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gpu/cuda_transcoder.h"
#include "logging/tagged_log.h"
#include "muravel/enums.h"

namespace gpu {

class CCudaLibrary;

class CGpuDevice {
  public:
    // Not probed: no device, no transcoder. `library` is the binding the device asks; null, the
    // process-wide one, bound on first use.
    explicit CGpuDevice(const CCudaLibrary* library = nullptr) : m_pLibrary(library) {}
    // Hands the transcoder back to the library, also when the probe made none, as the library
    // expects.
    ~CGpuDevice();
    CGpuDevice(const CGpuDevice&) = delete;
    CGpuDevice& operator=(const CGpuDevice&) = delete;

    // Probes the library: creates the transcoder, reads the GPU's description and compares its
    // performance figure with the CPU's; the findings go to `log` ("CVT").
    static std::shared_ptr<const CGpuDevice> Probe(const logs::CTaggedLog& log,
                                                   const CCudaLibrary* library = nullptr);

    // The probe's transcoder; null when none was created.
    IVideoTranscoder* Transcoder() const { return m_pTranscoder; }
    // The library reported a device, described it, and its figure is at least the CPU's.
    bool Usable() const { return m_bUsable; }
    // Whether the GPU can write `format` now: the device is usable, the format GPU-capable, and
    // the library still reports its device (asked afresh, only when the rest holds).
    bool CanEncode(TORVVideoFormatType format) const;
    // The probe's findings, one "Name: value" line each.
    std::wstring Report() const;

  private:
    const CCudaLibrary& Library() const;
    void Find(const logs::CTaggedLog& log);
    // Reads the GPU's description and the ratio of its figure to the CPU's.
    void Describe(const logs::CTaggedLog& log);
    // Tells the GPU and its ratio; a GPU slower than the CPU is not worth its road.
    void JudgeRatio(const logs::CTaggedLog& log);

    const CCudaLibrary* m_pLibrary;
    bool m_bAvailable = false;
    IVideoTranscoder* m_pTranscoder = nullptr;
    TCUDAInfo m_info{};
    double m_dRatio = 0.0;
    std::uint32_t m_nCpuPerformance = 0;
    bool m_bUsable = false;
};

}  // namespace gpu
