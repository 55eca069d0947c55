// Which road a conversion takes, and the road objects themselves.
#pragma once

#include <memory>

#include "muravel/enums.h"
#include "road_seam/conversion_road.h"

struct TGpuRoadContext;

enum class TConversionRoad { Ape, Mp3, Gpu, Process };

// The road for the output formats: the encoder roads for audio alone (the audio row's
// audioOnlyRoad), the GPU road for a GPU-capable video format when the host allows the GPU and one
// is usable, else the process road.
TConversionRoad ChooseRoad(TORVVideoFormatType videoFormat, TORVAudioFormatType audioFormat,
                           bool gpuAllowed, bool gpuUsable);

// A road of that kind for `job`, not started; `gpu` goes to the GPU road alone.
std::unique_ptr<IConversionRoad> MakeRoad(TConversionRoad road, TConversionJob job,
                                          TRoadContext context, const TGpuRoadContext& gpu);
