// The console a program runs in.
#pragma once

namespace platform {

// True when standard output is a terminal (a progress bar makes sense there).
bool StandardOutputIsTerminal();
// True when standard error is a terminal (where progress is shown).
bool StandardErrorIsTerminal();
// The width in columns of the terminal of standard error, or else of standard output; `fallback`
// when neither is a terminal or it does not say.
int TerminalColumns(int fallback);

}  // namespace platform
