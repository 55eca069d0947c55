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

#include <algorithm>
#include <atomic>

namespace {

// The first threads that have run the TLS callbacks; no lock, as the loader's is held there.
constexpr unsigned kKeptThreads = 64;
std::atomic<DWORD> g_attached[kKeptThreads];
std::atomic<unsigned> g_attachedCount{0};

void NTAPI OnThreadEvent(PVOID, DWORD reason, PVOID) {
    if (reason != DLL_THREAD_ATTACH) return;
    const unsigned slot = g_attachedCount.fetch_add(1);
    if (slot < kKeptThreads) g_attached[slot].store(::GetCurrentThreadId());
}

bool HasAttached(DWORD thread) {
    const unsigned count = std::min(g_attachedCount.load(), kKeptThreads);
    for (unsigned slot = 0; slot < count; ++slot)
        if (g_attached[slot].load() == thread) return true;
    // Beyond the kept ones nothing is known: no wait for them.
    return g_attachedCount.load() > kKeptThreads;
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
    for (BOOL more = ::Thread32First(snapshot, &entry); more && attached;
         more = ::Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == ::GetCurrentProcessId() &&
            entry.th32ThreadID != ::GetCurrentThreadId())
            attached = HasAttached(entry.th32ThreadID);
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
