/*
 * Asks the console API whether standard output and error are consoles and how wide their window
 * is.
 */
#include "platform/console.h"

#include <windows.h>

#include <initializer_list>

namespace platform {

namespace {

bool IsConsole(DWORD standardHandle) {
    DWORD mode = 0;
    // The call fails for a file or pipe, so redirected handles give false.
    return ::GetConsoleMode(::GetStdHandle(standardHandle), &mode) != 0;
}

}  // namespace

bool StandardOutputIsTerminal() { return IsConsole(STD_OUTPUT_HANDLE); }

bool StandardErrorIsTerminal() { return IsConsole(STD_ERROR_HANDLE); }

int TerminalColumns(int fallback) {
    for (const DWORD standardHandle : {STD_ERROR_HANDLE, STD_OUTPUT_HANDLE}) {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (!::GetConsoleScreenBufferInfo(::GetStdHandle(standardHandle), &info)) continue;
        // Both edges are inclusive: Left 0 and Right 79 make 80 columns.
        const int columns = info.srWindow.Right - info.srWindow.Left + 1;
        if (columns > 0) return columns;
    }
    return fallback;
}

}  // namespace platform
