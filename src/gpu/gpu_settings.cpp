/*
 * Turns a conversion job into the numbers the GPU encoder is given. SettleGpuPicture fills the
 * gaps in the job's output picture from the input, and WriteGpuSettings stores that picture and
 * the format's own words in the settings record. Words without a value are left alone, so the
 * record must already hold its defaults.
 */
#include "gpu/gpu_settings.h"

#include <numeric>

#include "formats/output_formats.h"

namespace conversion {

namespace {

constexpr std::int32_t kWidthFlagsMask = 0x00FFFFFF;
constexpr std::int32_t kRateDenominator = 1001;

// A product truncated to a word; what no word holds (a host's absurd rate) becomes the nearest
// word, and what is no number 0.
std::int32_t TruncatedWord(double value) {
    // Only NaN differs from itself. It is caught first because both range checks would let it
    // through to a cast that is undefined for it.
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return -2147483647 - 1;
    return static_cast<std::int32_t>(value);
}

}  // namespace

TGpuPicture SettleGpuPicture(const TConversionJob& job) {
    // The flags share the width's top byte: 0x010002D0 becomes 720.
    TGpuPicture picture{job.output.m_nOutputVideoWidth & kWidthFlagsMask,
                        job.output.m_nOutputVideoHeight, job.output.m_dOutputVideoFrameRate,
                        job.output.m_nOutputVideoBitrate};
    if (picture.width == 0) picture.width = job.input.m_nOriginalVideoWidth;
    if (picture.height == 0) picture.height = job.input.m_nOriginalVideoHeight;
    // An input at 59.94 gives 30; one at 25 leaves the rate at 0.
    if (picture.frameRate == 0.0 && job.input.m_dOriginalVideoFrameRate > 30.0)
        picture.frameRate = 30.0;
    if (picture.bitrate == 0) picture.bitrate = job.input.m_nOriginalVideoBitrate;
    return picture;
}

TWordPair GpuFrameRateWords(double frameRate) {
    // 25 becomes 25025/1001, and 29.97 becomes 29999/1001.
    return {TruncatedWord(frameRate * kRateDenominator), kRateDenominator};
}

TWordPair GpuSampleAspectWords(std::int32_t inputWidth, std::int32_t inputHeight,
                               std::int32_t outputWidth, std::int32_t outputHeight) {
    // 64 bits: two 4K sides multiply past 32.
    std::int64_t num = std::int64_t{inputWidth} * outputHeight;
    std::int64_t den = std::int64_t{inputHeight} * outputWidth;
    // The divisor is 0 only when both products are. 1920x1080 into 720x576 gives 1105920:777600,
    // reduced to 64:45.
    if (const std::int64_t divisor = std::gcd(num, den); divisor != 0) {
        num /= divisor;
        den /= divisor;
    }
    return {static_cast<std::int32_t>(num), static_cast<std::int32_t>(den)};
}

void WriteGpuSettings(const TConversionJob& job, const TGpuPicture& picture,
                      TCUDASettings& settings) {
    std::int32_t* const words = settings.words;
    const TWordPair rate = GpuFrameRateWords(picture.frameRate);
    words[kGpuWordRateNum] = rate.first;
    words[kGpuWordRateDen] = rate.second;
    const TWordPair aspect =
        GpuSampleAspectWords(job.input.m_nOriginalVideoWidth, job.input.m_nOriginalVideoHeight,
                             picture.width, picture.height);
    words[kGpuWordAspectNum] = aspect.first;
    words[kGpuWordAspectDen] = aspect.second;
    // Width and height go in together or not at all, so a known side is never paired with a
    // default one.
    if (picture.width != 0 && picture.height != 0) {
        words[kGpuWordWidth] = picture.width;
        words[kGpuWordHeight] = picture.height;
    }
    if (picture.bitrate != 0) words[kGpuWordBitrate] = picture.bitrate;
    if (job.input.m_nInputVideoStreamIndex != -1)
        words[kGpuWordStreamIndex] = job.input.m_nInputVideoStreamIndex;
    if (const std::optional<TGpuWords>& format =
            VideoFormatRow(job.output.m_nOutputVideoFormat).gpuWords) {
        words[kGpuWordFlavour] = format->flavour;
        words[kGpuWordProfile] = format->profile;
        words[kGpuWordBFrames] = format->bFrames;
        words[kGpuWordCabac] = format->cabac;
        words[kGpuWordUnused9] = format->word9;
        if (format->referenceFrames) words[kGpuWordReferenceFrames] = *format->referenceFrames;
        words[kGpuWordGopLength] = format->gopLength;
        // Reads the bit rate word back, so it must follow the write above; without a settled bit
        // rate it scales the default.
        words[kGpuWordPeakBitrate] = TruncatedWord(words[kGpuWordBitrate] * format->peakFactor);
    }
}

}  // namespace conversion
