// The dump's words for the values several sections print.
#pragma once

#include <optional>
#include <string>

#include "conversion/current_output_rules.h"
#include "conversion/geometry.h"
#include "conversion/tool_dialect.h"
#include "road_dump/dump_text.h"
#include "road_dump/inputs.h"

namespace road_dump {

inline constexpr conversion::ToolDialect kDialects[] = {conversion::ToolDialect::Classic,
                                                        conversion::ToolDialect::Current};

const char* DialectName(conversion::ToolDialect dialect);

// "SECTION v=V a=A in=INPUT set=SETTINGS".
std::string JobContext(const char* section, TORVVideoFormatType video, TORVAudioFormatType audio,
                       const TInputDescription& input, const TSettingsVariation& settings);

void AddGeometry(CLine& line, const conversion::TGeometry& geometry);
void AddDevice(CLine& line, const std::optional<conversion::TDeviceProfile>& device);

// The lines of a command in `dialect`: its arguments, and in the classic dialect its argument
// string as well. `Command` has classicText, classicArgs and currentArgs.
template <typename Command>
void PrintCommand(const std::string& context, const char* name, conversion::ToolDialect dialect,
                  const Command& command) {
    if (dialect == conversion::ToolDialect::Classic) {
        CLine(context).Text(name).Text(ArgumentLine(command.classicArgs)).Print();
        CLine(context)
            .Text(std::string(name) + "-classic-text")
            .Text(Utf8(command.classicText))
            .Print();
    } else {
        CLine(context).Text(name).Text(ArgumentLine(command.currentArgs)).Print();
    }
}

}  // namespace road_dump
