// The encoder settings of a GPU conversion: the picture the road settles from the job, and the
// words of the library's settings record it writes (the others keep the library's defaults).
#pragma once

#include <cstdint>
#include <optional>

#include "gpu/cuda_transcoder.h"
#include "muravel/enums.h"
#include "road_seam/conversion_road.h"

namespace conversion {

// The words of TCUDASettings this system writes, by index.
enum EGpuSettingsWord : std::size_t {
    kGpuWordFormat0 = 0,
    kGpuWordProfile = 1,  // 0 baseline, 1 main, 2 high
    kGpuWordStreamIndex = 2,
    kGpuWordWidth = 3,
    kGpuWordHeight = 4,
    kGpuWordAspectNum = 5,  // sample aspect ratio
    kGpuWordAspectDen = 6,
    kGpuWordFormat7 = 7,
    kGpuWordFormat8 = 8,
    kGpuWordFormat9 = 9,
    kGpuWordFormat10 = 10,
    kGpuWordFormat11 = 11,
    kGpuWordBitrate = 13,
    kGpuWordPeakBitrate = 14,
    kGpuWordRateNum = 19,  // frame rate as a fraction
    kGpuWordRateDen = 20,
};

// One output format's words (0, 1 and 7 to 11, passed to the library unchanged) and the factor
// of the peak bit rate over the bit rate.
struct TGpuFormatWords {
    std::int32_t word0 = 0;
    std::int32_t profile = 0;
    std::int32_t word7 = 0;
    std::int32_t word8 = 0;
    std::int32_t word9 = 0;
    std::optional<std::int32_t> word10;  // none: the library's default stays
    std::int32_t word11 = 0;
    double peakFactor = 1.0;
};

// The words of a format the GPU road writes; nullopt for any other format.
std::optional<TGpuFormatWords> GpuFormatWords(TORVVideoFormatType format);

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

// Writes this system's words into `settings` (filled with the library's defaults before).
void WriteGpuSettings(const TConversionJob& job, const TGpuPicture& picture,
                      TCUDASettings& settings);

}  // namespace conversion
