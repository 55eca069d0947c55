// How much memory child processes needed, for measurements.
#pragma once

#include <cstdint>

namespace platform {

// The peak resident memory in KiB of the largest of this process's children that have ended and
// been waited for (their own waited-for children included); 0 when there are none.
std::uint64_t LargestChildPeakMemoryKib();

}  // namespace platform
