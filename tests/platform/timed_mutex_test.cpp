// The timed mutex: exclusion under contention, timeouts while held, hand-over on release, and the
// standard lock holders.
#include "platform/timed_mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace platform {
namespace {

using std::chrono::milliseconds;

TEST(TimedMutexTest, ThreadsContendingByEveryWayOfLockingNeverOverlap) {
    CTimedMutex mutex;
    std::int64_t counter = 0;  // guarded by mutex, plainly: the sanitizers check the guard
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    constexpr int kThreads = 6;
    constexpr int kRounds = 2000;
    auto enter = [&] {
        if (inside.fetch_add(1) != 0) overlapped = true;
        ++counter;
        inside.fetch_sub(1);
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                switch ((t + i) % 4) {
                    case 0: {
                        std::lock_guard lock(mutex);
                        enter();
                        break;
                    }
                    case 1: {
                        std::unique_lock lock(mutex, std::defer_lock);
                        while (!lock.try_lock_for(milliseconds(1))) {
                        }
                        enter();
                        break;
                    }
                    case 2: {
                        std::unique_lock lock(mutex, std::defer_lock);
                        while (!lock.try_lock_until(std::chrono::system_clock::now() +
                                                    milliseconds(1))) {
                        }
                        enter();
                        break;
                    }
                    default: {
                        std::unique_lock lock(mutex, std::try_to_lock);
                        while (!lock.owns_lock()) lock.try_lock();
                        enter();
                        break;
                    }
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(counter, kThreads * kRounds);
}

TEST(TimedMutexTest, AHeldMutexTimesOutOthersAndPassesOnWhenReleased) {
    CTimedMutex mutex;
    mutex.lock();
    // Each way of trying gives up while the mutex is held.
    auto tryAll = [&] {
        std::unique_lock lock(mutex, std::defer_lock);
        const bool any = lock.try_lock() || lock.try_lock_for(milliseconds(20)) ||
                         lock.try_lock_until(std::chrono::steady_clock::now() + milliseconds(20)) ||
                         lock.try_lock_for(milliseconds(0)) ||
                         lock.try_lock_until(std::chrono::steady_clock::now() - milliseconds(5));
        return any;
    };
    EXPECT_FALSE(std::async(std::launch::async, tryAll).get());

    // A waiter with a long timeout gets the mutex as soon as it is released.
    std::promise<void> waiting;
    auto waiter = std::async(std::launch::async, [&] {
        std::unique_lock lock(mutex, std::defer_lock);
        waiting.set_value();
        return lock.try_lock_for(std::chrono::seconds(60));
    });
    waiting.get_future().wait();
    mutex.unlock();
    EXPECT_TRUE(waiter.get());

    // Released by the waiter's lock going: free again at once.
    EXPECT_TRUE(mutex.try_lock());
    mutex.unlock();
}

}  // namespace
}  // namespace platform
