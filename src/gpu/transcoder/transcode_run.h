// One transcoding run, start to end, on the calling thread: the input's video stream decoded,
// scaled, brought to the frame rate of the settings and encoded to H.264 in an MPEG-TS file.
//
// MPEG-TS because its 90 kHz clock keeps every frame's time exact (Matroska's millisecond clock
// would turn 30000/1001 into a 33/34 ms pattern that a stream copy then carries on), the media
// tools recognise it from its content alone, so the name needs no extension, and the SAR
// travels in the H.264 stream itself. Output times start at 0 with the input's first picture.
#pragma once

#include <atomic>
#include <string>

#include "gpu/cuda_transcoder.h"
#include "gpu/transcoder/h264_encoder.h"
#include "gpu/transcoder/transcode_result.h"

namespace cuda_transcoder {

struct TTranscodeJob {
    std::string input;  // UTF-8 file names
    std::string output;
    TCUDASettings settings{};
    TEncoderKind encoder = TEncoderKind::kNone;
};

// Runs `job`, checking `stop` between packets and pictures (and inside the demuxer's and
// writer's waits), raising `progress` (decoded time / duration, 0 to 1) as pictures are decoded
// and setting it to 1 on success. Leaves whatever it wrote; the caller deletes a failed output.
TTranscodeResult RunTranscode(const TTranscodeJob& job, const std::atomic<bool>& stop,
                              std::atomic<double>& progress);

}  // namespace cuda_transcoder
