// Where the external tools (the converter tool "ffmpeg", the MP3 encoder "lame") are found.
#pragma once

#include <filesystem>
#include <string_view>

// The environment variable naming an extra directory of tools.
inline constexpr char kToolsDirVariable[] = "MURAVEL_TOOLS_DIR";

// The tool `baseName`, under the platform's program file name, looked for in the component's
// own directory first, then in $MURAVEL_TOOLS_DIR, then along PATH. Empty when none of them
// holds an executable of that name.
std::filesystem::path FindTool(std::string_view baseName);
