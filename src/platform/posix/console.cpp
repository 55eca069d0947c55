/*
 * Queries the terminal behind the standard streams without changing its state.
 */
#include "platform/console.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <initializer_list>

namespace platform {

bool StandardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

int TerminalColumns(int fallback) {
    // Standard error goes first, so a width is still found when output is piped; a terminal
    // reporting 0 columns counts as unknown.
    for (const int descriptor : {STDERR_FILENO, STDOUT_FILENO}) {
        winsize size{};
        if (::ioctl(descriptor, TIOCGWINSZ, &size) == 0 && size.ws_col != 0) return size.ws_col;
    }
    return fallback;
}

}  // namespace platform
