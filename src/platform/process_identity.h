// Who a process is, in a form that outlives it: its id alone is reused by the system, its id
// with its start time names one process only.
#pragma once

#include <cstdint>

namespace platform {

struct ProcessIdentity {
    std::uint64_t id = 0;
    // In the platform's own units; 0 when the platform could not tell.
    std::uint64_t startTime = 0;
};

ProcessIdentity CurrentProcessIdentity();

// True only when the process is surely gone: no process has its id, or the one that has it now
// started at another time. Whatever cannot be judged counts as still running.
bool HasProcessEnded(const ProcessIdentity& process);

}  // namespace platform
