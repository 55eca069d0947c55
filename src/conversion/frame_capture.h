// One picture of an input, taken by the converter tool, as a JPEG file.
#pragma once

#include <string>
#include <string_view>

namespace conversion {

// Takes the picture at `time` seconds of `input` into `output`: the fast seek first, then the
// slow one when the fast seek left no picture. True when `output` holds a picture. The names are
// UTF-8.
bool CaptureFrame(std::string_view dialectOption, const std::string& input,
                  const std::string& output, double time);

}  // namespace conversion
