// muravel convert A B C --to DIR [--format EXT] (or --output-pattern): several conversions, up to
// -j N at once, a summary table at the end, and a failure's status when any failed.
#pragma once

#include <string>
#include <vector>

#include "commands.h"

namespace muravel_cli {

struct TBatchPlan {
    std::vector<std::string> inputs;
    std::string directory;  // where the outputs go; "" with a pattern: the pattern says
    std::string extension;  // of the outputs, without the dot
    // "{dir}/{name}-small.mp4": {name} the input's name without extension, {ext} its
    // extension, {dir} its directory, {n} its place in the batch (from 1). Relative to
    // `directory` when both are given.
    std::string pattern;
    int jobs = 1;
};

// The output of the batch's `index`-th (from 0) input.
std::string BatchOutputName(const TBatchPlan& plan, std::size_t index);

// Converts every input with `common`'s settings; the batch's exit status.
int RunBatch(const CComponent& component, const TConvertOptions& common, const TBatchPlan& plan);

}  // namespace muravel_cli
