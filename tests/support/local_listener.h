// A TCP listener on 127.0.0.1 at a port of the system's choice that accepts and counts every
// connection made to it, for tests that show no connection is made.
#pragma once

#include <atomic>
#include <thread>

namespace test_support {

class CLocalListener {
  public:
    CLocalListener();
    ~CLocalListener();
    CLocalListener(const CLocalListener&) = delete;
    CLocalListener& operator=(const CLocalListener&) = delete;

    // 0 when no listening socket could be made.
    int Port() const { return m_port; }
    // The connections accepted so far.
    int Accepted() const { return m_accepted.load(); }

  private:
    void AcceptUntilStopped();

    int m_socket = -1;
    int m_port = 0;
    std::atomic<int> m_accepted{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace test_support
