// Clocks and processor facts.
#pragma once

#include <cstdint>

namespace platform {

// Milliseconds since an arbitrary start; wraps around like a 32-bit tick counter.
std::uint32_t TickCountMs();
// A high-resolution monotonic counter and its ticks per second.
std::int64_t PerformanceCounter();
std::int64_t PerformanceFrequency();
// Logical processors available to the process.
unsigned ProcessorCount();

}  // namespace platform
