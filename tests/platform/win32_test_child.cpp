// The child program of the Windows process tests. Its first argument says what to do:
//   args ...          print each further argument as the C runtime and CommandLineToArgvW
//                     read it, as hex of its UTF-8, one a line, the two lists apart by "--"
//   echo              copy standard input to standard output
//   sleep             wait for ever (until killed)
//   leave-temp DIR    make two temporary files in DIR (one renamed to ".wav"), say "ready"
//                     and wait for ever
//   leave-beside OUT  make a file beside OUT, say "ready", wait for ever
//   spawn-sleeper     start this program again with "sleep" through the process runner, say
//                     the grandchild's id and wait for ever
//   console [conout]  say what the console queries answer ("out=0 err=1 columns=80"); with
//                     conout, standard error is the console's screen buffer first
//   stop-request W    send Ctrl-C to the own process group, with a stop request scope open
//                     (W = scope) or after one has ended (W = after-scope); say "requested" or
//                     "not requested" (the default handling ends the process instead)
//   module-path       say the module path as hex of its UTF-8
#include <windows.h>
// After windows.h.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/module_path.h"
#include "platform/process.h"
#include "platform/stop_requests.h"
#include "platform/text.h"
#include "platform/unique_file.h"

namespace {

void Say(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

std::string Hex(const std::wstring& text) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const std::string utf8 = platform::WideToUtf8Lossy(text);
    std::string hex = "x";  // never an empty line
    for (unsigned char c : utf8) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 15];
    }
    return hex;
}

[[noreturn]] void WaitForEver() {
    for (;;) ::Sleep(INFINITE);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // Line ends as written, not as CR LF.
    ::_setmode(::_fileno(stdout), _O_BINARY);
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"args") {
        std::string lines;
        for (int i = 2; i < argc; ++i) lines += Hex(argv[i]) + "\n";
        lines += "--\n";
        int count = 0;
        wchar_t** shell = ::CommandLineToArgvW(::GetCommandLineW(), &count);
        for (int i = 2; shell && i < count; ++i) lines += Hex(shell[i]) + "\n";
        if (shell) ::LocalFree(shell);
        Say(lines);
        return 0;
    }
    if (mode == L"echo") {
        // What arrives goes on at once: no buffering of the C runtime in between.
        char buffer[4096];
        DWORD got = 0, written = 0;
        while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) &&
               got > 0)
            ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), buffer, got, &written, nullptr);
        return 0;
    }
    if (mode == L"sleep") WaitForEver();
    if (mode == L"leave-temp" && argc > 2) {
        const std::filesystem::path dir = argv[2];
        const auto bare = platform::CreateUniqueTempFile(dir, "orv");
        const auto wav = platform::CreateUniqueTempFile(dir, "orv");
        if (!bare || !wav) return 1;
        std::filesystem::rename(*wav, wav->native() + L".wav");
        Say("ready\n");
        WaitForEver();
    }
    if (mode == L"leave-beside" && argc > 2) {
        if (!platform::CreateFileBeside(std::filesystem::path(argv[2]))) return 1;
        Say("ready\n");
        WaitForEver();
    }
    if (mode == L"spawn-sleeper") {
        wchar_t self[MAX_PATH];
        ::GetModuleFileNameW(nullptr, self, MAX_PATH);
        platform::ChildProcessOptions options;
        options.redirectOutput = false;
        auto grandchild = platform::ChildProcess::Start(self, {"sleep"}, options);
        if (!grandchild) return 1;
        Say(std::to_string(grandchild->Id()) + "\n");
        WaitForEver();
    }
    if (mode == L"console") {
        if (argc > 2 && std::wstring(argv[2]) == L"conout") {
            ::SetStdHandle(STD_ERROR_HANDLE, ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                                           FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                           nullptr, OPEN_EXISTING, 0, nullptr));
        }
        Say("out=" + std::to_string(platform::StandardOutputIsTerminal()) +
            " err=" + std::to_string(platform::StandardErrorIsTerminal()) +
            " columns=" + std::to_string(platform::TerminalColumns(-1)) + "\n");
        return 0;
    }
    if (mode == L"stop-request" && argc > 2) {
        const bool inScope = std::wstring(argv[2]) == L"scope";
        std::optional<platform::CStopRequestScope> scope;
        scope.emplace();
        if (!inScope) scope.reset();
        if (!::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
            Say("no console event: " + std::to_string(::GetLastError()) + "\n");
            return 3;
        }
        // The event arrives on a thread of its own; the wait is only a guard.
        for (int waited = 0; waited < 400 && !(scope && scope->Requested()); ++waited) ::Sleep(25);
        Say(scope && scope->Requested() ? "requested\n" : "not requested\n");
        return 0;
    }
    if (mode == L"module-path") {
        Say(Hex(platform::ModuleFilePath().native()) + "\n");
        return 0;
    }
    return 2;
}
