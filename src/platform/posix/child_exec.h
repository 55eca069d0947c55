// The child's side of a start, between fork and exec: async-signal-safe calls only.
#pragma once

#include <sys/types.h>

namespace platform {

// The status of a child whose program could not be started.
inline constexpr int kExecFailedStatus = 127;

// Runs in the forked child: its own process group, killed with its parent, `input`, `output`
// and `error` as its standard descriptors and no other inherited, default signal handling, then
// `program`. A failure writes errno to `reportFd` and exits with kExecFailedStatus.
[[noreturn]] void RunChild(const char* program, char* const* argv, char* const* envp,
                           const char* workingDirectory, int input, int output, int error,
                           int reportFd, int highestFd, pid_t parent);

}  // namespace platform
