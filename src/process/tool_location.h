// Where the external tools (the converter tool "ffmpeg", the MP3 encoder "lame") are found.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "logging/tagged_log.h"

// The environment variable naming an extra directory of tools.
inline constexpr char kToolsDirVariable[] = "MURAVEL_TOOLS_DIR";

// A lookup's result and the places it looked in, in order: the component's own directory,
// $MURAVEL_TOOLS_DIR when set, then "PATH=<its value>" (or "PATH unset") for the search path.
struct TToolSearch {
    std::filesystem::path path;  // empty when not found
    std::vector<std::string> places;
};

// The tool `baseName`, under the platform's program file name, looked for in the component's
// own directory first, then in $MURAVEL_TOOLS_DIR, then along PATH. Empty when none of them
// holds an executable of that name.
TToolSearch SearchTool(std::string_view baseName);
std::filesystem::path FindTool(std::string_view baseName);
// The same, and a miss is logged at the failure level with every place looked in.
std::filesystem::path FindTool(std::string_view baseName, const logs::CTaggedLog& log);

// "The tool <name> was not found; looked in: <place>, <place>, ..."
std::wstring ToolNotFoundText(std::string_view baseName, const std::vector<std::string>& places);
