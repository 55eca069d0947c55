// The converter tool's command line that ends a GPU conversion: the GPU's video (input 0) copied
// unchanged, the input file's audio (input 1) converted as the output audio settings ask, into
// the output's container.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "muravel/enums.h"

namespace conversion {

// The names are UTF-8, as the job holds them.
struct TGpuMuxInput {
    std::string gpuVideoFile;  // what the library wrote
    std::string inputFileName;
    std::string outputFileName;
    TORVVideoFormatType videoFormat = ORV_VIDEO_FORMAT_H264_MAIN;
    // The input audio stream to take, -1 for none chosen (the input's stream 1 is mapped).
    std::int32_t inputAudioStreamIndex = -1;
    std::string inputAudioCodecName;  // empty: the input has no audio
    std::int32_t inputAudioBitrate = 0;
    std::int32_t inputAudioCodecId = 0;
    TORVAudioFormatType audioFormat = ORV_AUDIO_FORMAT_AAC;
    std::int32_t audioBitrate = 0;
    std::int32_t audioSampleRate = 0;
    std::int32_t audioChannels = 0;
};

struct TGpuMuxCommand {
    std::wstring classicText;  // the classic argument string
    std::vector<std::wstring> classicArgs;
    std::vector<std::wstring> currentArgs;
};

TGpuMuxCommand BuildGpuMuxCommand(const TGpuMuxInput& input);

}  // namespace conversion
