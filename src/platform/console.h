// The console a program runs in.
#pragma once

namespace platform {

// True when standard output is a terminal (a progress bar makes sense there).
bool StandardOutputIsTerminal();
// The terminal's width in columns; `fallback` when it is not a terminal or does not say.
int TerminalColumns(int fallback);

}  // namespace platform
