#include "platform/win32/child_creation.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/win32/system_error.h"

namespace platform {

namespace {

// The attribute list that hands exactly these handles to the child.
class CInheritedHandles {
  public:
    explicit CInheritedHandles(std::vector<HANDLE> handles) : m_handles(std::move(handles)) {
        std::sort(m_handles.begin(), m_handles.end());
        m_handles.erase(std::unique(m_handles.begin(), m_handles.end()), m_handles.end());
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        m_storage.resize(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(m_storage.data());
        if (!::InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
        m_list = list;
        if (!::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                         m_handles.data(), m_handles.size() * sizeof(HANDLE),
                                         nullptr, nullptr)) {
            ::DeleteProcThreadAttributeList(list);
            m_list = nullptr;
        }
        // The handles are inheritable only while this start needs them.
        for (HANDLE handle : m_handles)
            ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
    ~CInheritedHandles() {
        for (HANDLE handle : m_handles) ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
        if (m_list) ::DeleteProcThreadAttributeList(m_list);
    }
    CInheritedHandles(const CInheritedHandles&) = delete;
    CInheritedHandles& operator=(const CInheritedHandles&) = delete;

    LPPROC_THREAD_ATTRIBUTE_LIST List() const { return m_list; }

  private:
    std::vector<HANDLE> m_handles;
    std::vector<char> m_storage;
    LPPROC_THREAD_ATTRIBUTE_LIST m_list = nullptr;
};

}  // namespace

std::error_code CreateSuspendedChild(const std::filesystem::path& program, std::wstring line,
                                     const std::optional<std::wstring>& environment,
                                     const std::filesystem::path& workingDirectory,
                                     TStandardHandles handles, PROCESS_INFORMATION& info) {
    const CInheritedHandles inherited({handles.input, handles.output, handles.error});
    if (!inherited.List()) return LastWindowsError();
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.StartupInfo.wShowWindow = SW_HIDE;
    startup.StartupInfo.hStdInput = handles.input;
    startup.StartupInfo.hStdOutput = handles.output;
    startup.StartupInfo.hStdError = handles.error;
    startup.lpAttributeList = inherited.List();
    const DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED |
                        EXTENDED_STARTUPINFO_PRESENT;
    // The environment block is only read, but CreateProcessW takes it as writable.
    std::optional<std::wstring> block = environment;
    if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, flags,
                          block ? block->data() : nullptr,
                          workingDirectory.empty() ? nullptr : workingDirectory.c_str(),
                          &startup.StartupInfo, &info))
        return LastWindowsError();
    return {};
}

}  // namespace platform
