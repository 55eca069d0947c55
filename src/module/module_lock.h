// The module's lock count: the COM-created objects alive and the class-factory locks. The module
// may be unloaded when it is 0.
#pragma once

namespace module {

void LockModule();
void UnlockModule();
long ModuleLockCount();

// One lock for the life of the holder.
class CModuleLock {
  public:
    CModuleLock() { LockModule(); }
    ~CModuleLock() { UnlockModule(); }
    CModuleLock(const CModuleLock&) = delete;
    CModuleLock& operator=(const CModuleLock&) = delete;
};

}  // namespace module
