// A mutex with timed locking, built on std::mutex and std::condition_variable. It stands in for
// std::timed_mutex, whose timed lock this toolchain implements with a call ThreadSanitizer does
// not intercept: the sanitizer then misses the lock and reports races on all it guards. It meets
// the TimedLockable requirements, so std::lock_guard and std::unique_lock take it as they are.
// Not recursive; no fairness among waiters.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform {

class CTimedMutex {
  public:
    CTimedMutex() = default;
    CTimedMutex(const CTimedMutex&) = delete;
    CTimedMutex& operator=(const CTimedMutex&) = delete;

    void lock() {
        std::unique_lock state(m_state);
        m_released.wait(state, [this] { return !m_bHeld; });
        m_bHeld = true;
    }

    bool try_lock() {
        std::lock_guard state(m_state);
        if (m_bHeld) return false;
        m_bHeld = true;
        return true;
    }

    template <typename Rep, typename Period>
    bool try_lock_for(const std::chrono::duration<Rep, Period>& timeout) {
        return try_lock_until(std::chrono::steady_clock::now() + timeout);
    }

    template <typename Clock, typename Duration>
    bool try_lock_until(const std::chrono::time_point<Clock, Duration>& deadline) {
        std::unique_lock state(m_state);
        if (!m_released.wait_until(state, deadline, [this] { return !m_bHeld; })) return false;
        m_bHeld = true;
        return true;
    }

    void unlock() {
        {
            std::lock_guard state(m_state);
            m_bHeld = false;
        }
        m_released.notify_one();
    }

  private:
    std::mutex m_state;  // guards m_bHeld
    std::condition_variable m_released;
    bool m_bHeld = false;
};

}  // namespace platform
