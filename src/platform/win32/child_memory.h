// What the process runner learns of its children's memory when it collects their end.
#pragma once

#include <cstdint>

namespace platform {

// Keeps `kib` when it is the largest peak so far.
void RecordChildPeakMemory(std::uint64_t kib);

}  // namespace platform
