// One value guarded by its own lock; every read and write goes through it.
#pragma once

#include <mutex>
#include <utility>

template <typename T>
class CSafeValue {
  public:
    CSafeValue() = default;
    explicit CSafeValue(T value) : m_value(std::move(value)) {}
    CSafeValue(const CSafeValue&) = delete;
    CSafeValue& operator=(const CSafeValue&) = delete;

    // A copy of the value: it is never handed out by reference.
    T Get() const {
        std::lock_guard lock(m_lock);
        return m_value;
    }
    void Set(T value) {
        std::lock_guard lock(m_lock);
        m_value = std::move(value);
    }
    // Replaces the value and returns the one it had, in one step.
    T Exchange(T value) {
        std::lock_guard lock(m_lock);
        return std::exchange(m_value, std::move(value));
    }

  private:
    mutable std::mutex m_lock;
    T m_value{};
};
