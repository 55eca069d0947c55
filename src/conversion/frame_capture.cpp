#include "conversion/frame_capture.h"

#include <algorithm>

#include "conversion/converter_tool.h"
#include "conversion/frame_capture_command.h"
#include "conversion/tool_run.h"
#include "platform/text.h"
#include "process/execute.h"

namespace conversion {

namespace {

// The slow seek decodes from the start, so it goes no further than this.
constexpr double kSlowSeekLimit = 5.0;

}  // namespace

bool CaptureFrame(std::wstring_view dialectOption, const std::wstring& input,
                  const std::wstring& output, double time) {
    const std::filesystem::path outputPath = platform::WideToUtf8Lossy(output);
    const TConverterTool tool = FindConverterTool(dialectOption);
    // Each attempt has a runner of its own: a runner starts one child.
    {
        CExecute fastSeek(tool.path, false, true);
        fastSeek.Run(ArgumentsFor(
            tool.dialect, BuildFrameCaptureCommand(EFrameSeek::kFast, time, input, output)));
    }
    if (HoldsOutput(outputPath)) return true;
    // No file at all counts as an empty one: the slow seek gets its chance, too.
    {
        CExecute slowSeek(tool.path, false, true);
        slowSeek.Run(ArgumentsFor(
            tool.dialect, BuildFrameCaptureCommand(EFrameSeek::kSlow,
                                                   std::min(time, kSlowSeekLimit), input, output)));
    }
    return HoldsOutput(outputPath);
}

}  // namespace conversion
