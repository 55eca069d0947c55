#include "platform/process_identity.h"

#include <windows.h>

#include "platform/win32/unique_handle.h"

namespace platform {

namespace {

// The creation time in 100-nanosecond units since 1601; 0 when it cannot be read.
std::uint64_t CreationTime(HANDLE process) {
    FILETIME creation{}, exit{}, kernel{}, user{};
    if (!::GetProcessTimes(process, &creation, &exit, &kernel, &user)) return 0;
    return (std::uint64_t(creation.dwHighDateTime) << 32) | creation.dwLowDateTime;
}

}  // namespace

ProcessIdentity CurrentProcessIdentity() {
    ProcessIdentity self;
    self.id = ::GetCurrentProcessId();
    self.startTime = CreationTime(::GetCurrentProcess());
    return self;
}

bool HasProcessEnded(const ProcessIdentity& process) {
    if (process.id == 0 || process.id > MAXDWORD) return false;
    UniqueHandle handle(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE,
                                      static_cast<DWORD>(process.id)));
    if (!handle.Valid()) {
        // No process has that id; one we may not look at (another user's) still runs.
        return ::GetLastError() == ERROR_INVALID_PARAMETER;
    }
    // A process whose handles others still hold stays known after its end.
    if (::WaitForSingleObject(handle.Get(), 0) == WAIT_OBJECT_0) return true;
    if (process.startTime == 0) return false;
    const std::uint64_t start = CreationTime(handle.Get());
    return start != 0 && start != process.startTime;
}

}  // namespace platform
