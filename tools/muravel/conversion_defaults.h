// What `muravel convert` chooses where the user named nothing: the input's frame rate and size,
// a constant quality for H.264 rather than the input's bit rate, AAC at 128 kbit/s. Settings the
// user gave stay as they are.
#pragma once

#include <string>
#include <vector>

#include "commands.h"
#include "muravel/interfaces.h"
#include "names.h"

namespace muravel_cli {

// The constant-quality setting of libx264 (its "-crf": lower is better, 0-51) that the H.264
// formats are encoded at when no video bit rate is named.
inline constexpr int kDefaultQuality = 22;
inline constexpr int kDefaultAacBitrate = 128000;

// The input's picture as Open found it; zero where it has none.
struct TInputPicture {
    int width = 0;
    int height = 0;
    int darX = 0;  // display aspect, 0:0 when the file does not tell
    int darY = 0;
    double frameRate = 0;
};

TInputPicture InputPictureOf(IVideoConverter4& converter);

// True for the formats encoded by libx264, where the constant quality applies.
bool IsX264Format(TORVVideoFormatType format);

// `options` with the defaults filled in for a conversion to `formats` from `input`. Adds a notice
// for a setting it cannot apply.
TConvertOptions WithDefaults(TConvertOptions options, const TFormatsForName& formats,
                             const TInputPicture& input, std::vector<std::string>& notices);

// The largest size within `boxWidth` x `boxHeight` that keeps the input's displayed shape and is
// no larger than the input, in even numbers; "" when the input has no picture.
std::string FitSize(const TInputPicture& input, int boxWidth, int boxHeight);

}  // namespace muravel_cli
