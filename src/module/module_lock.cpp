/*
 * Keeps the count in one atomic, so threads may lock and unlock concurrently.
 */
#include "module/module_lock.h"

#include <atomic>

namespace module {

namespace {
std::atomic<long> g_lockCount{0};
}

void LockModule() { ++g_lockCount; }
void UnlockModule() { --g_lockCount; }
long ModuleLockCount() { return g_lockCount.load(); }

}  // namespace module
