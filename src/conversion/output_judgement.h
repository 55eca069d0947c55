// The judgement of a finished output on the file itself: a road ends with success only when its
// output holds media of every kind it was asked to carry.
#pragma once

#include <filesystem>

#include "muravel/enums.h"

namespace conversion {

// Success when `output` opens with the media libraries and each wanted kind of stream carries at
// least one packet; DECODE_FAILED otherwise (the tool ran, but the input yielded nothing it could
// write: a damaged input, an interval past the end).
TORVConverterErrorCode JudgeOutputMedia(const std::filesystem::path& output, bool wantVideo,
                                        bool wantAudio);

}  // namespace conversion
