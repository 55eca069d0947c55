/*
 * Reads one monotonic clock in milliseconds and in nanoseconds, so setting the system time does
 * not disturb measured intervals, and counts the processors open to this process.
 */
#include "platform/clock.h"

#include <sched.h>

#include <chrono>
#include <thread>

namespace platform {

std::uint32_t TickCountMs() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Keeps the low 32 bits: the count wraps to 0 every 2^32 ms, about 49.7 days, and unsigned
    // subtraction still gives the right interval across one wrap.
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

std::int64_t PerformanceCounter() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
}

// Must match the nanosecond ticks of PerformanceCounter: a difference of 1,500,000 divided by this
// is 0.0015 s.
std::int64_t PerformanceFrequency() { return 1'000'000'000; }

unsigned ProcessorCount() {
    // The affinity mask is what the process may actually run on (containers, taskset).
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<unsigned>(count);
    }
    // The standard lets this be 0 when the count is unknown; callers get at least 1.
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware > 0 ? hardware : 1;
}

}  // namespace platform
