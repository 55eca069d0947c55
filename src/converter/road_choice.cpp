#include "converter/road_choice.h"

#include "audio/ape_road/ape_road.h"
#include "audio/mp3/mp3_road.h"
#include "conversion/gpu_road.h"
#include "conversion/process_road.h"
#include "converter/output_formats.h"

TConversionRoad ChooseRoad(TORVVideoFormatType videoFormat, TORVAudioFormatType audioFormat,
                           bool gpuAllowed, bool gpuUsable) {
    if (videoFormat == ORV_VIDEO_FORMAT_UNKNOWN) {
        if (audioFormat == ORV_AUDIO_FORMAT_APE) return TConversionRoad::Ape;
        if (audioFormat == ORV_AUDIO_FORMAT_MP3) return TConversionRoad::Mp3;
    }
    if (gpuAllowed && gpuUsable && IsGpuCapableFormat(videoFormat)) return TConversionRoad::Gpu;
    return TConversionRoad::Process;
}

std::unique_ptr<IConversionRoad> MakeRoad(TConversionRoad road, TConversionJob job,
                                          TRoadContext context) {
    switch (road) {
        case TConversionRoad::Ape:
            return std::make_unique<CApeRoad>(std::move(job), context);
        case TConversionRoad::Mp3:
            return std::make_unique<CMp3Road>(std::move(job), context);
        case TConversionRoad::Gpu:
            return std::make_unique<CGpuRoad>(std::move(job), context);
        case TConversionRoad::Process:
            break;
    }
    return std::make_unique<CProcessRoad>(std::move(job), context);
}
