#include "platform/posix/unique_fd.h"

#include <unistd.h>

namespace platform {

void UniqueFd::Reset(int fd) noexcept {
    // Linux releases the descriptor even when close reports an error: never retried.
    if (m_fd >= 0 && m_fd != fd) ::close(m_fd);
    m_fd = fd;
}

}  // namespace platform
