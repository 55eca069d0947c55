// The newest console text of a child, kept while nobody reads it: the chunks as the pipe gave
// them, at most `capacity` bytes in all. A chunk that does not fit pushes out the oldest whole
// chunks, and what was pushed out is counted. Not thread-safe: its owner guards it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

class CRecentOutput {
  public:
    explicit CRecentOutput(std::size_t capacity) : m_capacity(capacity) {}

    // Keeps `chunk` as the newest text; a chunk longer than the capacity keeps only its end.
    void Append(std::string_view chunk);
    // Moves up to `size` of the oldest bytes kept into `buffer`, across chunks; the count.
    std::size_t Read(char* buffer, std::size_t size);
    void Clear();

    std::size_t Size() const { return m_size; }
    std::size_t Capacity() const { return m_capacity; }
    // True when `bytes` more would push out older text.
    bool WouldDrop(std::size_t bytes) const { return m_size + bytes > m_capacity; }
    // Bytes pushed out unread so far.
    std::uint64_t Dropped() const { return m_dropped; }

  private:
    const std::size_t m_capacity;
    std::deque<std::string> m_chunks;
    std::size_t m_frontRead = 0;  // bytes of the front chunk already read
    std::size_t m_size = 0;       // unread bytes in all chunks
    std::uint64_t m_dropped = 0;
};
