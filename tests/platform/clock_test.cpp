#include "platform/clock.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(ClockTest, CounterIsMonotonicInNanoseconds) {
#ifdef _WIN32
    // The system's performance counter runs at a rate of its own, of at least a megahertz.
    EXPECT_GE(PerformanceFrequency(), 1'000'000);
#else
    EXPECT_EQ(PerformanceFrequency(), 1'000'000'000);
#endif
    const std::int64_t first = PerformanceCounter();
    const std::int64_t second = PerformanceCounter();
    EXPECT_GT(first, 0);
    EXPECT_LE(first, second);
}

TEST(ClockTest, AtLeastOneProcessor) { EXPECT_GE(ProcessorCount(), 1u); }

}  // namespace
}  // namespace platform
