// The Windows form of the looks at processes: a process is our child when the system's list of
// processes names us as its parent and it started after us (so not an orphan of an earlier
// process that had our id).
#include "process/process_probe.h"

#include <windows.h>
// After windows.h.
#include <tlhelp32.h>

namespace process_test {

bool IsReaped(int pid) {
    const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (!process) return ::GetLastError() == ERROR_INVALID_PARAMETER;
    ::CloseHandle(process);
    return false;
}

bool IsDead(int pid) {
    const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (!process) return ::GetLastError() == ERROR_INVALID_PARAMETER;
    const bool ended = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    ::CloseHandle(process);
    return ended;
}

namespace {

ULONGLONG CreationTime(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!::GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
    return (ULONGLONG{created.dwHighDateTime} << 32) | created.dwLowDateTime;
}

// Started after `self` was and still running.
bool IsRunningChildOf(DWORD pid, ULONGLONG selfCreated) {
    const HANDLE process =
        ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) return false;
    const bool running =
        ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT && CreationTime(process) >= selfCreated;
    ::CloseHandle(process);
    return running;
}

// The first running child of ours whose entry `matches`; 0 when there is none.
template <typename Match>
DWORD FindChild(Match matches) {
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    const DWORD self = ::GetCurrentProcessId();
    const ULONGLONG selfCreated = CreationTime(::GetCurrentProcess());
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    DWORD found = 0;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more && !found;
         more = ::Process32NextW(snapshot, &entry)) {
        if (entry.th32ParentProcessID == self && entry.th32ProcessID != self && matches(entry) &&
            IsRunningChildOf(entry.th32ProcessID, selfCreated))
            found = entry.th32ProcessID;
    }
    ::CloseHandle(snapshot);
    return found;
}

}  // namespace

bool HasChildren() {
    return FindChild([](const PROCESSENTRY32W&) { return true; }) != 0;
}

int ChildNamed(const std::string& name) {
    const std::wstring exe = std::wstring(name.begin(), name.end()) + L".exe";  // ASCII names
    return static_cast<int>(FindChild([&](const PROCESSENTRY32W& entry) {
        return ::_wcsicmp(entry.szExeFile, exe.c_str()) == 0;
    }));
}

bool KillAtOnce(int pid) {
    const HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
    if (!process) return false;
    const bool killed = ::TerminateProcess(process, 1) != 0;
    ::CloseHandle(process);
    return killed;
}

}  // namespace process_test
