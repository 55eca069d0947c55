/*
 * Builds the tool's command for one JPEG picture twice from the same inputs: as a classic line
 * collected in CClassicLine and as a list of current arguments. The seek mode decides only on
 * which side of the input the time goes; the output options are shared by both modes. An option
 * added to one form usually needs its counterpart in the other.
 */
#include "conversion/frame_capture_command.h"

#include <cmath>

#include "conversion/classic_line.h"
#include "conversion/tool_file_name.h"
#include "conversion/wide_piece.h"

namespace conversion {

namespace {

std::wstring TwoDigits(long long value) {
    std::wstring text = std::to_wstring(value);
    return text.size() < 2 ? L"0" + text : text;
}

}  // namespace

std::wstring FormatTime(double seconds) {
    constexpr double kLongest = 3600.0 * 1e6;
    // NaN, infinities and negatives become 0 here, and the cap follows, so the casts to long long
    // below stay in range.
    double x = std::isfinite(seconds) && seconds > 0.0 ? seconds : 0.0;
    if (x > kLongest) x = kLongest;
    const auto hours = static_cast<long long>(x / 3600);
    const auto minutes = static_cast<long long>(x / 60 - static_cast<double>(hours) * 60);
    // For 3725.678 the hours are 1, the minutes 62.09 - 60, cut to 2, and the rest 5.678, which
    // gives 5 and 67. Cutting instead of rounding means 59.999 ends as "59.99" and never as a
    // carry to "60.00".
    const double rest = x - static_cast<double>(hours) * 3600 - static_cast<double>(minutes) * 60;
    const auto whole = static_cast<long long>(rest);
    const auto hundredths = static_cast<long long>((rest - static_cast<double>(whole)) * 100);
    return TwoDigits(hours) + L":" + TwoDigits(minutes) + L":" + TwoDigits(whole) + L"." +
           TwoDigits(hundredths);
}

TFrameCaptureCommand BuildFrameCaptureCommand(EFrameSeek seek, double seconds,
                                              std::string_view inputUtf8,
                                              std::string_view jpegUtf8) {
    const std::wstring inputName = WidePiece(inputUtf8);
    const std::wstring jpegName = WidePiece(jpegUtf8);
    const std::wstring time = FormatTime(seconds);
    CClassicLine classic;
    std::vector<std::wstring> current;
    if (seek == EFrameSeek::kFast) {
        classic.Options(L"-ss " + time + L" -i ").QuotedName(ClassicToolFileName(inputName));
        current = {L"-ss", time};
        const std::vector<std::wstring> input = ToolInputArguments(inputName);
        current.insert(current.end(), input.begin(), input.end());
    } else {
        classic.Options(L"-i ").QuotedName(ClassicToolFileName(inputName)).Options(L" -ss " + time);
        current = ToolInputArguments(inputName);
        current.insert(current.end(), {L"-ss", time});
    }
    // The time is already placed by now, so these options follow the input in both modes and apply
    // to the output. "-y" matters for the slow attempt, which writes to the same staged name as
    // the fast one.
    classic.Options(L" -an -r 1 -vframes 1 -y -f mjpeg ").QuotedName(ClassicToolFileName(jpegName));
    current.insert(current.end(), {L"-an", L"-r", L"1", L"-frames:v", L"1", L"-y", L"-f", L"mjpeg",
                                   ToolFileArgument(jpegName)});
    return {classic.Text(), classic.Arguments(), std::move(current)};
}

}  // namespace conversion
