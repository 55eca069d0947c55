// Creating a child process on Windows: hidden, suspended (so that it can join its job before it
// runs), with exactly its three standard handles inherited.
#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace platform {

struct TStandardHandles {
    HANDLE input;
    HANDLE output;
    HANDLE error;
};

// CreateProcessW of `program` with the command line `line`, the environment block `environment`
// (none: the host's) and `workingDirectory` (empty: the host's); `info` receives the process and
// its suspended thread. The error of the system, or none.
std::error_code CreateSuspendedChild(const std::filesystem::path& program, std::wstring line,
                                     const std::optional<std::wstring>& environment,
                                     const std::filesystem::path& workingDirectory,
                                     TStandardHandles handles, PROCESS_INFORMATION& info);

}  // namespace platform
