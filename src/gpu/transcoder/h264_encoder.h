// The H.264 encoders this library drives: NVENC on an NVIDIA device, libx264 in software mode.
#pragma once

#include "gpu/transcoder/ffmpeg_handles.h"
#include "gpu/transcoder/transcoder_settings.h"

namespace cuda_transcoder {

enum class TEncoderKind { kNone, kNvenc, kSoftware };

// libavcodec's name of the encoder ("h264_nvenc", "libx264"); null for kNone.
const char* EncoderName(TEncoderKind kind);

// An open encoder for `plan`, taking yuv420p pictures stamped in frames (time base 1/rate);
// null when the encoder is missing or refuses to open. `globalHeader`: the container wants the
// parameter sets out of band.
UniqueCodecContext OpenEncoder(TEncoderKind kind, const TEncodePlan& plan, bool globalHeader);

}  // namespace cuda_transcoder
