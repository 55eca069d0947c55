// The conversion job as the input of the command-line builder.
#pragma once

#include <string>

#include "conversion/command_line.h"
#include "road_seam/conversion_road.h"

namespace conversion {

// The builder's input for `job` once the road has settled the thread count, the geometry and the
// pre-pass WAV file (UTF-8, empty when there is none).
TConversionCommandInput ConversionCommandInput(const TConversionJob& job, unsigned threadCount,
                                               const TGeometry& geometry,
                                               const std::string& prePassWavPath);

}  // namespace conversion
