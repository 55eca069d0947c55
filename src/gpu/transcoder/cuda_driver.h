// The NVIDIA driver's own library, asked only for the device's name (NVENC itself is reached
// through libavcodec, which loads the same library).
#pragma once

#include <optional>
#include <string>

namespace cuda_transcoder {

// True when the driver library can be loaded: without it NVENC cannot open.
bool CudaDriverPresent();

// The first CUDA device's name, as the driver gives it.
std::optional<std::string> CudaDeviceName();

}  // namespace cuda_transcoder
