// The process road's command lines for a job, without a child process: the steps
// CProcessRoad::SaveWithConverterTool takes, in its order, on the pure builders, with the dump's
// fixed file names in place of the temporary and staged ones. A change to those steps in the road
// is to be made here as well.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "conversion/current_output_rules.h"
#include "conversion/geometry.h"
#include "conversion/pre_pass_command.h"
#include "conversion/tool_dialect.h"
#include "road_seam/conversion_road.h"

namespace road_dump {

// The processor count the dump assumes, so that the thread count does not follow the machine.
inline constexpr unsigned kDumpProcessors = 4;

struct TProcessRoadFacts {
    TConversionJob job;  // as the road settled it
    bool keepAspect = false;
    unsigned threadCount = 0;
    std::optional<conversion::TDeviceProfile> device;
    conversion::TGeometry geometry;
    std::optional<conversion::TPrePassCommand> prePass;
    std::vector<std::wstring> arguments;  // what the road starts the tool with
};

TProcessRoadFacts SettleProcessRoad(TConversionJob job, conversion::ToolDialect dialect);

}  // namespace road_dump
