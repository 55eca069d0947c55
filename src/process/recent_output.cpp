/*
 * Append queues a copy of each chunk at the back; Read drains the front through a cursor, so a
 * partial read shifts no bytes. Both keep m_size at the unread total.
 */
#include "process/recent_output.h"

#include <algorithm>

void CRecentOutput::Append(std::string_view chunk) {
    if (chunk.size() > m_capacity) {
        m_dropped += chunk.size() - m_capacity;
        chunk.remove_prefix(chunk.size() - m_capacity);
    }
    if (chunk.empty()) return;
    // The chunk now fits the capacity, so the loop stops at an empty queue at the latest. Capacity
    // 10, 8 unread, 3 arriving: a front chunk with 4 unread goes, leaving 4 + 3 = 7.
    while (m_size + chunk.size() > m_capacity) {
        const std::size_t unread = m_chunks.front().size() - m_frontRead;
        m_dropped += unread;
        m_size -= unread;
        m_chunks.pop_front();
        m_frontRead = 0;
    }
    m_chunks.emplace_back(chunk);
    m_size += chunk.size();
}

std::size_t CRecentOutput::Read(char* buffer, std::size_t size) {
    std::size_t done = 0;
    while (done < size && !m_chunks.empty()) {
        const std::string& front = m_chunks.front();
        const std::size_t n = std::min(size - done, front.size() - m_frontRead);
        std::copy_n(front.data() + m_frontRead, n, buffer + done);
        done += n;
        m_frontRead += n;
        if (m_frontRead == front.size()) {
            m_chunks.pop_front();
            m_frontRead = 0;
        }
    }
    m_size -= done;
    return done;
}

// m_dropped stays as it was: cleared text is not counted.
void CRecentOutput::Clear() {
    m_chunks.clear();
    m_frontRead = 0;
    m_size = 0;
}
