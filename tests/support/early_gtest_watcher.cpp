// GoogleTest keeps its per-thread values on Windows with a watcher thread for each thread that
// has any, started the first time the thread touches one (a SCOPED_TRACE, a failure). Wine
// brings a whole process down (SIGSEGV in its signal handler, exit status 139) when the process
// ends while one of its threads is still being started, which a short test left behind at its
// end under load although every test passed. So the main thread's watcher is started before the
// first test, and the tests begin once it runs: a thread runs the TLS callbacks only after the
// system has made it.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h.
#include <tlhelp32.h>

#include <mutex>
#include <set>

namespace {

std::mutex g_attachedMutex;
std::set<DWORD> g_attached;  // the threads that have run the TLS callbacks

void NTAPI OnThreadEvent(PVOID, DWORD reason, PVOID) {
    if (reason != DLL_THREAD_ATTACH) return;
    const std::lock_guard lock(g_attachedMutex);
    g_attached.insert(::GetCurrentThreadId());
}

// The linker runs every callback between the C runtime's .CRT$XLA and .CRT$XLZ.
extern "C" __attribute__((section(".CRT$XLM"), used)) const PIMAGE_TLS_CALLBACK g_onThreadEvent =
    OnThreadEvent;

// True when every other thread of this process has run the callbacks.
bool OtherThreadsAttached() {
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return true;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    bool attached = true;
    const std::lock_guard lock(g_attachedMutex);
    for (BOOL more = ::Thread32First(snapshot, &entry); more && attached;
         more = ::Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == ::GetCurrentProcessId() &&
            entry.th32ThreadID != ::GetCurrentThreadId())
            attached = g_attached.count(entry.th32ThreadID) != 0;
    }
    ::CloseHandle(snapshot);
    return attached;
}

class CEarlyWatcher : public ::testing::Environment {
  public:
    void SetUp() override {
        {
            ::testing::TestPartResultArray ignored;
            const ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                &ignored);
        }
        // A guard only: a thread made not to run the callbacks would otherwise hold us up.
        for (int waited = 0; waited < 500 && !OtherThreadsAttached(); ++waited) ::Sleep(10);
    }
};

::testing::Environment* const g_earlyWatcher =
    ::testing::AddGlobalTestEnvironment(new CEarlyWatcher);

}  // namespace
