// The converter tool ("ffmpeg"): where it is and which dialect of arguments it speaks.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "conversion/tool_dialect.h"
#include "logging/tagged_log.h"

// Overrides the dialect the tool's version suggests ("classic" or "current"); the converter's
// dialect option wins over it.
inline constexpr char kToolDialectVariable[] = "MURAVEL_FFMPEG_DIALECT";

struct TConverterTool {
    std::filesystem::path path;  // empty when no tool was found
    conversion::ToolDialect dialect = conversion::ToolDialect::Current;
};

// Finds the tool (the component's directory, $MURAVEL_TOOLS_DIR, PATH) and decides its dialect:
// `dialectOption` (the converter's option, "classic" or "current") when it names one, else the
// environment's override, else the first line of "<tool> -version", asked once per state of the
// tool file (path, size, modification time) and process and remembered across processes in the
// dialect cache where the cache is on (conversion/tool_dialect_cache.h). A tool not found, and
// where a dialect came from, are logged to `log`.
TConverterTool FindConverterTool(std::string_view dialectOption, const logs::CTaggedLog& log = {});

namespace conversion {

// The dialect of `tool` from the cache file (nullopt: no cache), else from "<tool> -version",
// whose answer then goes into the cache. Runs the tool at most once.
ToolDialect DetectToolDialect(const std::filesystem::path& tool,
                              const std::optional<std::filesystem::path>& cacheFile,
                              const logs::CTaggedLog& log = {});

}  // namespace conversion

// The arguments of a command (classicArgs and currentArgs) in `dialect`.
template <typename Command>
const std::vector<std::wstring>& ArgumentsFor(conversion::ToolDialect dialect,
                                              const Command& command) {
    return dialect == conversion::ToolDialect::Classic ? command.classicArgs : command.currentArgs;
}
