// The performance figure of TCUDAInfo, measured rather than assumed.
//
// Unit: frames per second times 100 that the encoder reaches on the reference clip, a
// synthetic 1280x720 clip at 30 frames per second (a textured picture panning two pixels per
// frame) of 60 frames, encoded with this library's default settings (H.264 Main, speed word 2,
// 2 Mbit/s, 3 B-frames, CABAC) from the first picture sent to the last packet out; opening the
// encoder is not counted. A CPU estimate in the same unit (the frames per second the CPU road
// reaches on a 1280x720 clip, times 100) divides it into a ratio of at least 1.0 exactly when
// this library's encoder is the faster. Measured once per encoder and process, on the first
// GetCUDAInfo: about half a second of wall time (a quarter of CPU time) with libx264 on a busy
// 15-core machine.
#pragma once

#include <cstdint>

#include "gpu/transcoder/h264_encoder.h"

namespace cuda_transcoder {

inline constexpr int kReferenceWidth = 1280;
inline constexpr int kReferenceHeight = 720;
inline constexpr int kReferenceFrames = 60;

// The figure of `kind`; 0 when the encoder does not open.
std::uint32_t PerformanceFigure(TEncoderKind kind);

}  // namespace cuda_transcoder
