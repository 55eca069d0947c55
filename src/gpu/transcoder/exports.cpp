// The library's four exported functions, by their C names; nothing else leaves the library.
#include <cstring>
#include <new>
#include <type_traits>

#include "gpu/cuda_transcoder.h"
#include "gpu/transcoder/cuda_driver.h"
#include "gpu/transcoder/encoder_choice.h"
#include "gpu/transcoder/performance_figure.h"
#include "gpu/transcoder/video_transcoder.h"

using cuda_transcoder::CVideoTranscoder;
using cuda_transcoder::TEncoderKind;

namespace {

constexpr const char* kSoftwareName = "Software (libx264)";
constexpr const char* kUnnamedDevice = "NVIDIA GPU";

void CopyName(TCUDAInfo& info, const std::string& name) {
    std::strncpy(info.szName, name.c_str(), sizeof(info.szName) - 1);
}

}  // namespace

extern "C" {

bool IsCUDAAvailable() {
    try {
        return cuda_transcoder::ActiveEncoder() != TEncoderKind::kNone;
    } catch (...) {
        return false;
    }
}

bool CreateCUDATranscoder(IVideoTranscoder** transcoder) {
    if (!transcoder) return false;
    auto* const created = new (std::nothrow) CVideoTranscoder;
    if (!created) return false;
    *transcoder = created;
    return true;
}

// Fills the name and the measured figure of the encoder runs would use now; false, with an
// empty name and a figure of 0, when there is none or it fails to encode.
bool GetCUDAInfo(IVideoTranscoder* transcoder, TCUDAInfo* info) {
    if (!transcoder || !info) return false;
    std::memset(info, 0, sizeof(*info));
    try {
        const TEncoderKind kind = cuda_transcoder::ActiveEncoder();
        if (kind == TEncoderKind::kNone) return false;
        info->nPerformance = cuda_transcoder::PerformanceFigure(kind);
        if (info->nPerformance == 0) return false;
        CopyName(*info, kind == TEncoderKind::kSoftware
                            ? std::string(kSoftwareName)
                            : cuda_transcoder::CudaDeviceName().value_or(kUnnamedDevice));
        return true;
    } catch (...) {
        std::memset(info, 0, sizeof(*info));
        return false;
    }
}

void FreeCUDATranscoder(IVideoTranscoder* transcoder) {
    delete static_cast<CVideoTranscoder*>(transcoder);
}

}  // extern "C"

static_assert(std::is_same_v<decltype(&IsCUDAAvailable), IsCUDAAvailableFunc>);
static_assert(std::is_same_v<decltype(&CreateCUDATranscoder), CreateCUDATranscoderFunc>);
static_assert(std::is_same_v<decltype(&GetCUDAInfo), GetCUDAInfoFunc>);
static_assert(std::is_same_v<decltype(&FreeCUDATranscoder), FreeCUDATranscoderFunc>);
