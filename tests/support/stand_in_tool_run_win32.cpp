// The stand-in tool's runs on Windows: CreateProcessW with the caller's standard handles,
// inherited; the child joins the caller's job, so that ending the caller's job ends it too.
#include <windows.h>
// After windows.h.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <optional>

#include "platform/text.h"
#include "platform/windows_command_line.h"
#include "support/stand_in_tool_run.h"

namespace stand_in {

namespace {

// The child's process; none when it did not start.
std::optional<PROCESS_INFORMATION> Spawn(const std::filesystem::path& program,
                                         const std::vector<std::string>& arguments) {
    std::vector<std::u16string> wide;
    for (const std::string& argument : arguments)
        wide.push_back(platform::Utf8ToUtf16Lossy(argument));
    const std::u16string name = platform::WideToUtf16Lossy(program.native());
    // CreateProcessW takes a single string instead of a list of arguments, so the name and the
    // arguments are joined here. When no line can be made, nothing is started and the callers
    // report 127 or false.
    std::optional<std::u16string> line = platform::WindowsCommandLine(name, wide);
    if (!line) return std::nullopt;
    // CreateProcessW may write into the command line it is given, so it gets a modifiable string
    // of its own.
    std::wstring commandLine = platform::Utf16ToWideLossy(*line);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // Without this flag the three handles below would be ignored.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    // TRUE lets the child inherit the caller's inheritable handles, without which the standard
    // handles above would mean nothing in it.
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                          CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process))
        return std::nullopt;
    ::CloseHandle(process.hThread);
    // The process handle passes to the caller, which has to close it: through WaitFor, or directly
    // as Start does.
    return process;
}

// Takes over `process` and closes it, so the handle must not be used after this call.
int WaitFor(HANDLE process) {
    ::WaitForSingleObject(process, INFINITE);
    DWORD status = 127;
    ::GetExitCodeProcess(process, &status);
    ::CloseHandle(process);
    // Exit codes from 0x80000000 up come out negative: 0xC0000005 becomes -1073741819.
    return static_cast<int>(status);
}

}  // namespace

int RunInheritingStreams(const std::filesystem::path& program,
                         const std::vector<std::string>& arguments) {
    const std::optional<PROCESS_INFORMATION> process = Spawn(program, arguments);
    return process ? WaitFor(process->hProcess) : 127;
}

int SpawnAndWait(const std::filesystem::path& program, const std::function<void(int)>& started) {
    const std::optional<PROCESS_INFORMATION> process = Spawn(program, {});
    if (!process) return 127;
    // The process handle is still open here, so Windows cannot give the id to another process
    // while `started` runs, even if the child has already ended.
    started(static_cast<int>(process->dwProcessId));
    return WaitFor(process->hProcess);
}

bool Start(const std::filesystem::path& program) {
    const std::optional<PROCESS_INFORMATION> process = Spawn(program, {});
    if (!process) return false;
    ::CloseHandle(process->hProcess);
    // Closing the handle gives up only this program's hold on the process; the child runs on.
    return true;
}

void CloseStandardOutputs() {
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    ::CloseHandle(output);
    // Both outputs may share one handle, which must be closed only once. The slots are then
    // cleared so that GetStdHandle does not hand out a closed handle.
    if (error != output) ::CloseHandle(error);
    ::SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
    ::SetStdHandle(STD_ERROR_HANDLE, nullptr);
}

void CloseStandardInput() {
    ::CloseHandle(::GetStdHandle(STD_INPUT_HANDLE));
    ::SetStdHandle(STD_INPUT_HANDLE, nullptr);
}

// In text mode the C runtime would also take a Ctrl-Z byte in the input as its end.
void UseBinaryStreams() {
    ::_setmode(::_fileno(stdin), _O_BINARY);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
}

}  // namespace stand_in
