// The converter tool's commands for capturing one picture of the input into a JPEG file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace conversion {

// "HH:MM:SS.hh" (hours, minutes, seconds, hundredths, each truncated): 3725.678 gives
// "01:02:05.67". Hours take more digits when needed. A negative or non-finite time counts as 0;
// a time beyond a million hours counts as a million hours.
std::wstring FormatTime(double seconds);

enum class EFrameSeek {
    kFast,  // seek in the input before decoding ("-ss" before "-i")
    kSlow,  // decode from the start up to the position ("-ss" after "-i")
};

struct TFrameCaptureCommand {
    std::wstring classicText;
    std::vector<std::wstring> classicArgs;
    std::vector<std::wstring> currentArgs;
};

// The time text is FormatTime of `seconds`; the caller caps the slow attempt's position. The
// names are UTF-8.
TFrameCaptureCommand BuildFrameCaptureCommand(EFrameSeek seek, double seconds,
                                              std::string_view inputName,
                                              std::string_view jpegName);

}  // namespace conversion
