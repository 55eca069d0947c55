// Readable names for what the component numbers: output formats and error codes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "muravel/enums.h"

namespace muravel_cli {

// A video format by its code ("21") or readable name ("h264-main", "none", "copy").
std::optional<TORVVideoFormatType> VideoFormatFromText(std::string_view text);
std::optional<TORVAudioFormatType> AudioFormatFromText(std::string_view text);
std::string VideoFormatShortName(TORVVideoFormatType format);  // "" when it has none
std::string AudioFormatShortName(TORVAudioFormatType format);

// Formats that suit an output file name's extension, for a conversion that names none.
struct TFormatsForName {
    TORVVideoFormatType video;
    TORVAudioFormatType audio;
};
std::optional<TFormatsForName> FormatsForFileName(std::string_view fileName);

// The output extensions (without the dot) that choose this format when no format is named: of a
// video format, the files with video; of an audio format, the audio-only files.
std::vector<std::string> ExtensionsOfVideoFormat(TORVVideoFormatType format);
std::vector<std::string> ExtensionsOfAudioFormat(TORVAudioFormatType format);

// "ORV_CONVERTER_ERROR_DECODE_FAILED" and what it means in words.
std::string ErrorCodeName(TORVConverterErrorCode code);
std::string ErrorCodeMeaning(TORVConverterErrorCode code);

}  // namespace muravel_cli
