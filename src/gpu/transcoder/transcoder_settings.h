// The 21 settings words as this library reads them, its defaults, and the encode plan they make
// together with the input's picture.
//
// Word  Meaning                                                        Default
//  0    stream flavour from the caller (2: bound for FLV); the stream      0
//       is the same H.264 either way, so it is kept but not used
//  1    profile: 0 baseline, 1 main, 2 high                                1
//  2    input stream index; negative: the best video stream               -1
//  3,4  output width, height; 0: the input's (odd sizes are rounded       0, 0
//       down to even, which 4:2:0 needs)
//  5,6  sample aspect ratio; 0 in either: the one that keeps the          0, 0
//       input's display aspect at the output size
//  7    most consecutive B-frames (baseline has none)                      3
//  8    entropy coder: 1 CABAC, 0 CAVLC (baseline is always CAVLC)         1
//  9    kept but not used (the caller writes 1)                            1
// 10    reference frames; 0: the speed preset's own choice                 0
// 11    longest GOP in frames (the keyframe interval)                    250
// 12    speed: 0 fastest to 8 slowest (x264's ultrafast .. veryslow;       2
//       NVENC's p1 .. p7)
// 13    bit rate, bits per second                                    2000000
// 14    peak bit rate, bits per second; 0: no peak. The buffer is          0
//       two seconds at the peak; a peak below word 13 is raised to it
// 15    encoder threads; 0: the encoder's choice                           0
// 16-18 reserved, must be 0                                                0
// 19,20 frame rate numerator, denominator; 0 numerator: the input's      0, 1
//       rate. Frames are dropped or repeated to meet it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "gpu/cuda_transcoder.h"

namespace cuda_transcoder {

enum TSettingsWord : std::size_t {
    kWordFlavour = 0,
    kWordProfile = 1,
    kWordStreamIndex = 2,
    kWordWidth = 3,
    kWordHeight = 4,
    kWordAspectNum = 5,
    kWordAspectDen = 6,
    kWordBFrames = 7,
    kWordCabac = 8,
    kWordUnused9 = 9,
    kWordReferenceFrames = 10,
    kWordGopLength = 11,
    kWordSpeed = 12,
    kWordBitRate = 13,
    kWordPeakBitRate = 14,
    kWordThreads = 15,
    kWordRateNum = 19,
    kWordRateDen = 20,
};

TCUDASettings DefaultSettings();

struct TRatio {
    int num = 0;
    int den = 1;
    friend bool operator==(const TRatio&, const TRatio&) = default;
};

// What the input gives the plan.
struct TInputPicture {
    int width = 0;
    int height = 0;
    TRatio sampleAspect;  // {0, 1} when unknown
    TRatio frameRate;     // {0, 1} when unknown
};

// Everything the encoder is opened with.
struct TEncodePlan {
    int width = 0;
    int height = 0;
    TRatio sampleAspect;
    TRatio frameRate;
    const char* profile = "main";
    std::int64_t bitRate = 0;
    std::int64_t peakBitRate = 0;  // 0: none
    std::int64_t bufferBits = 0;   // 0: none
    int bFrames = 0;
    bool cabac = true;
    int referenceFrames = 0;  // 0: the preset's
    int gopLength = 0;
    int speed = 0;  // 0..8
    int threads = 0;
    friend bool operator==(const TEncodePlan&, const TEncodePlan&) = default;
};

// The plan for `settings` on `input`; nullopt when a word is out of range.
std::optional<TEncodePlan> MakeEncodePlan(const TCUDASettings& settings,
                                          const TInputPicture& input);

// The x264 preset name of a speed word (0..8), and NVENC's ("p1".."p7").
const char* X264Preset(int speed);
const char* NvencPreset(int speed);

}  // namespace cuda_transcoder
