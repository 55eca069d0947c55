// Ctrl-C, Ctrl-Break, the console window closing, the user logging off and the system shutting
// down all reach a console program as control events, on a thread of their own.
#include "platform/stop_requests.h"

#include <windows.h>

#include <atomic>

namespace platform {

namespace {

std::atomic<bool> g_requested{false};
std::atomic<bool> g_scopeOpen{false};

BOOL WINAPI OnControlEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            g_requested.store(true);
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            // The system ends the process once the handler returns: the handler waits (the
            // system allows a few seconds) while the program stops its work in order.
            g_requested.store(true);
            for (int waited = 0; waited < 100 && g_scopeOpen.load(); ++waited) ::Sleep(50);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

struct CStopRequestScope::TPrevious {
    bool installed = false;
};

CStopRequestScope::CStopRequestScope() : m_previous(std::make_unique<TPrevious>()) {
    g_requested.store(false);
    g_scopeOpen.store(true);
    m_previous->installed = ::SetConsoleCtrlHandler(OnControlEvent, TRUE) != 0;
}

CStopRequestScope::~CStopRequestScope() {
    g_scopeOpen.store(false);
    if (m_previous->installed) ::SetConsoleCtrlHandler(OnControlEvent, FALSE);
}

bool CStopRequestScope::Requested() const { return g_requested.load(); }

}  // namespace platform
