// What muravel does with an output that exists already.
#include <iostream>

#include "commands.h"
#include "platform/files.h"

namespace muravel_cli {

bool MayWriteOutput(const std::string& output, const TOverwrite& overwrite) {
    if (overwrite.always || platform::FileKind(output) == platform::TFileKind::kMissing)
        return true;
    std::cerr << "muravel: " << output << " exists; "
              << (overwrite.never ? "not overwritten (-n)" : "give -y to overwrite it") << "\n";
    return false;
}

}  // namespace muravel_cli
