// The encoder settings of a GPU conversion: the picture the road settles from the job, and the
// words of the library's settings record it writes (the others keep the library's defaults).
#pragma once

#include <cstddef>
#include <cstdint>

#include "gpu/cuda_transcoder.h"
#include "muravel/enums.h"
#include "road_seam/conversion_road.h"

namespace conversion {

// The words of TCUDASettings this system writes, by index (gpu/transcoder/transcoder_settings.h).
// The format's own words come from the gpuWords column of its row (formats/output_formats.h).
enum EGpuSettingsWord : std::size_t {
    kGpuWordFlavour = 0,
    kGpuWordProfile = 1,
    kGpuWordStreamIndex = 2,
    kGpuWordWidth = 3,
    kGpuWordHeight = 4,
    kGpuWordAspectNum = 5,  // sample aspect ratio
    kGpuWordAspectDen = 6,
    kGpuWordBFrames = 7,
    kGpuWordCabac = 8,
    kGpuWordUnused9 = 9,
    kGpuWordReferenceFrames = 10,
    kGpuWordGopLength = 11,
    kGpuWordBitrate = 13,
    kGpuWordPeakBitrate = 14,
    kGpuWordRateNum = 19,  // frame rate as a fraction
    kGpuWordRateDen = 20,
};

// The picture of a GPU conversion: the keep-aspect flags gone, a size of 0 the input's, a frame
// rate of 0 capped to 30 for an input above 30 (0 otherwise: the input's), a bit rate of 0 the
// input's.
struct TGpuPicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    double frameRate = 0.0;
    std::int32_t bitrate = 0;
};
TGpuPicture SettleGpuPicture(const TConversionJob& job);

struct TWordPair {
    std::int32_t first = 0;
    std::int32_t second = 0;
    bool operator==(const TWordPair&) const = default;
};
// The frame rate as (rate x 1001 truncated, 1001).
TWordPair GpuFrameRateWords(double frameRate);
// The sample aspect ratio that keeps the input's shape in the output's frame: (input width x
// output height, input height x output width), reduced.
TWordPair GpuSampleAspectWords(std::int32_t inputWidth, std::int32_t inputHeight,
                               std::int32_t outputWidth, std::int32_t outputHeight);

// Writes this system's words into `settings` (filled with the library's defaults before): the
// picture's, and for a format with GPU words its own and the peak bit rate.
void WriteGpuSettings(const TConversionJob& job, const TGpuPicture& picture,
                      TCUDASettings& settings);

}  // namespace conversion
