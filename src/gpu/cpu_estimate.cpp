/*
 * Turns a processor count into a speed figure, unless an override text holds a usable one.
 */
#include "gpu/cpu_estimate.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/clock.h"

std::uint32_t CpuPerformanceEstimate(unsigned processors, const char* override) {
    if (override) {
        std::uint32_t figure = 0;
        const char* const end = override + std::strlen(override);
        const auto [rest, error] = std::from_chars(override, end, figure);
        // The whole text must be a number: "3450" is taken, "3450 U" or "0" falls back to the
        // estimate.
        if (error == std::errc() && rest == end && figure > 0) return figure;
    }
    // 15 processors give 15 * 230 = 3450; 64 bits keep huge counts from wrapping.
    const std::uint64_t figure =
        std::uint64_t{processors == 0 ? 1u : processors} * kCpuRoadUnitsPerProcessor;
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(figure, std::numeric_limits<std::uint32_t>::max()));
}

std::uint32_t CpuPerformanceEstimate() {
    return CpuPerformanceEstimate(platform::ProcessorCount(), std::getenv(kCpuPerformanceVariable));
}
