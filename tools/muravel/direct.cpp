// muravel convert --direct: the conversion through the direct transcoder entry.
#include <iostream>

#include "commands.h"

namespace muravel_cli {

int ConvertDirect(const CComponent& component, const TConvertOptions&) {
    if (!component.Function("CreateMediaTranscoder")) {
        std::cerr << "muravel: this module has no direct transcoder entry\n";
        return 1;
    }
    std::cerr << "muravel: the direct entry is not wired into this program yet\n";
    return 1;
}

}  // namespace muravel_cli
