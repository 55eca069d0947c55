// The job each road works on, as MakeRoad hands it over: for an APE input whose audio alone is
// converted, the job of the WAV file our decoder writes (a fixed name and a made-up decode of the
// input's interval stand in for the decoder's run).
#pragma once

#include "converter/road_choice.h"
#include "road_seam/conversion_road.h"

namespace road_dump {

struct TRoadJob {
    TConversionJob job;
    bool decodedApeInput = false;  // the job is that of the decoded WAV file
};

TRoadJob JobForRoad(TConversionRoad road, TConversionJob job);

}  // namespace road_dump
