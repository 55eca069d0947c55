/*
 * Asks the kernel for the peak resident size of the largest single child already waited for, not a
 * sum; 0 when unavailable.
 */
#include "platform/child_peak_memory.h"

#include <sys/resource.h>

namespace platform {

std::uint64_t LargestChildPeakMemoryKib() {
    rusage usage{};
    if (::getrusage(RUSAGE_CHILDREN, &usage) != 0 || usage.ru_maxrss < 0) return 0;
    return std::uint64_t(usage.ru_maxrss);  // KiB on Linux
}

}  // namespace platform
