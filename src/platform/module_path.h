// Where the component and its host live.
#pragma once

#include <filesystem>

namespace platform {

// Full path of the loaded image (shared library or program) that contains this code, found
// from the image itself, whatever its file is called.
std::filesystem::path ModuleFilePath();
// Its directory.
std::filesystem::path ModuleDirectory();
// Full path of the host process's executable.
std::filesystem::path HostExecutablePath();
// The system's common folder for shared components of several products: $MURAVEL_COMMON_FILES
// when set, else /usr/local/lib.
std::filesystem::path CommonFilesDirectory();

}  // namespace platform
