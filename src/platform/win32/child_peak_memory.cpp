/*
 * Keeps the largest child peak, in KiB, in one atomic without a lock.
 */
#include "platform/child_peak_memory.h"

#include <atomic>

#include "platform/win32/child_memory.h"

namespace platform {

namespace {
std::atomic<std::uint64_t> g_largestKib{0};
}  // namespace

void RecordChildPeakMemory(std::uint64_t kib) {
    std::uint64_t seen = g_largestKib.load();
    // A failed exchange reloads seen, so a larger peak stored meanwhile ends the loop.
    while (kib > seen && !g_largestKib.compare_exchange_weak(seen, kib)) {
    }
}

std::uint64_t LargestChildPeakMemoryKib() { return g_largestKib.load(); }

}  // namespace platform
