// Which encoder a run uses, and so what IsCUDAAvailable answers.
//
// NVENC when an NVIDIA driver is installed and h264_nvenc really opens and encodes a small
// picture (tried once per process). MURAVEL_CUDA_SOFTWARE=1 in the environment switches on the
// software mode instead: libx264 stands in for the GPU, so that the GPU road can be run end to
// end on machines without one. The variable is read at each call.
#pragma once

#include "gpu/transcoder/h264_encoder.h"

namespace cuda_transcoder {

inline constexpr const char* kSoftwareModeVariable = "MURAVEL_CUDA_SOFTWARE";

bool SoftwareModeOn();

// h264_nvenc opened and encoded a picture on this machine (tried on first call, then cached).
bool NvencWorks();

// The software mode when it is on, else NVENC when it works, else none.
TEncoderKind ActiveEncoder();

}  // namespace cuda_transcoder
