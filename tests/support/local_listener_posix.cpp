/*
 * Counts the TCP connections made to a loopback port: the constructor listens and starts a thread
 * that accepts until the destructor stops it.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/local_listener.h"

namespace test_support {

CLocalListener::CLocalListener() {
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port stays zero from the initialiser, so the system picks a free one, which getsockname
    // reads back.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(m_socket, 16) != 0 ||
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(m_socket);
        m_socket = -1;
        return;
    }
    m_port = ntohs(address.sin_port);
    // Started last, so the thread finds the socket ready; after a failed setup there is none to
    // join.
    m_thread = std::thread([this] { AcceptUntilStopped(); });
}

CLocalListener::~CLocalListener() {
    // Stop, join, then close: the thread must not poll a descriptor that is already closed.
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_socket >= 0) ::close(m_socket);
}

void CLocalListener::AcceptUntilStopped() {
    while (!m_stop.load()) {
        pollfd waiting{m_socket, POLLIN, 0};
        // A short wait, so that the destructor's stop is seen soon.
        if (::poll(&waiting, 1, 50) <= 0) continue;
        const int connection = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        ++m_accepted;
        ::close(connection);
    }
}

}  // namespace test_support
