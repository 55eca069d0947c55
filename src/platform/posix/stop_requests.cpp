/*
 * Turns SIGINT, SIGHUP and SIGTERM into a flag that the program polls, for as long as a scope
 * object lives. The constructor clears the flag and installs the handler, the handler sets the
 * flag, and the destructor puts the earlier actions back. The flag is shared by the whole process,
 * so each new scope resets it.
 */
#include "platform/stop_requests.h"

#include <signal.h>

#include <atomic>
#include <iterator>

namespace platform {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGHUP, SIGTERM};
constexpr std::size_t kStopSignalCount = std::size(kStopSignals);

// Set from the signal handler: a lock-free atomic is safe there.
std::atomic<bool> g_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnStopRequest(int) { g_requested.store(true); }

// With SA_SIGINFO set the action holds its handler in sa_sigaction, so sa_handler must not be
// interpreted.
bool IsIgnored(const struct sigaction& action) {
    return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_IGN;
}

}  // namespace

struct CStopRequestScope::TPrevious {
    struct sigaction actions[kStopSignalCount];
    bool replaced[kStopSignalCount] = {};
};

CStopRequestScope::CStopRequestScope() : m_previous(std::make_unique<TPrevious>()) {
    // Cleared before any handler is installed, so that a signal arriving during the setup is not
    // lost.
    g_requested.store(false);
    struct sigaction handler {};
    handler.sa_handler = OnStopRequest;
    sigemptyset(&handler.sa_mask);
    // The host's own system calls carry on; the request is looked at between them.
    handler.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kStopSignalCount; ++i) {
        struct sigaction& previous = m_previous->actions[i];
        // The current action is only queried here. A signal that was already ignored, as SIGHUP is
        // under nohup, stays ignored.
        if (::sigaction(kStopSignals[i], nullptr, &previous) != 0 || IsIgnored(previous)) continue;
        m_previous->replaced[i] = ::sigaction(kStopSignals[i], &handler, nullptr) == 0;
    }
}

CStopRequestScope::~CStopRequestScope() {
    for (std::size_t i = 0; i < kStopSignalCount; ++i) {
        // Signals that were never taken over are left alone.
        if (m_previous->replaced[i]) ::sigaction(kStopSignals[i], &m_previous->actions[i], nullptr);
    }
}

bool CStopRequestScope::Requested() const { return g_requested.load(); }

}  // namespace platform
