// What muravel does with an output that exists already.
#include <iostream>

#include "commands.h"
#include "host/program_support.h"

namespace muravel_cli {

bool MayWriteOutput(const std::string& output, const TOverwrite& overwrite) {
    if (overwrite.always || host::FileKind(output) == host::TFileKind::kMissing) return true;
    std::cerr << "muravel: " << output << " exists; "
              << (overwrite.never ? "not overwritten (-n)" : "give -y to overwrite it") << "\n";
    return false;
}

}  // namespace muravel_cli
