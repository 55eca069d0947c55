#include "conversion/frame_capture.h"

#include <algorithm>

#include "conversion/converter_tool.h"
#include "conversion/frame_capture_command.h"
#include "conversion/staged_output.h"
#include "conversion/tool_run.h"
#include "platform/path_text.h"
#include "process/execute.h"

namespace conversion {

namespace {

// The slow seek decodes from the start, so it goes no further than this.
constexpr double kSlowSeekLimit = 5.0;

}  // namespace

bool CaptureFrame(std::string_view dialectOption, const std::string& input,
                  const std::string& output, double time) {
    // The picture is written beside the output and put in place only when there is one: an
    // earlier file of that name stays as it is otherwise.
    std::optional<CStagedOutput> staged = CStagedOutput::Beside(platform::Utf8Path(output));
    if (!staged) return false;
    const std::string stagedName = platform::PathUtf8(staged->Path());
    const TConverterTool tool = FindConverterTool(dialectOption);
    // Each attempt has a runner of its own: a runner starts one child.
    {
        CExecute fastSeek(tool.path, false, true);
        fastSeek.Run(ArgumentsFor(
            tool.dialect, BuildFrameCaptureCommand(EFrameSeek::kFast, time, input, stagedName)));
    }
    // No picture at all counts as an empty one: the slow seek gets its chance, too.
    if (!HoldsOutput(staged->Path())) {
        CExecute slowSeek(tool.path, false, true);
        slowSeek.Run(
            ArgumentsFor(tool.dialect,
                         BuildFrameCaptureCommand(EFrameSeek::kSlow, std::min(time, kSlowSeekLimit),
                                                  input, stagedName)));
    }
    return HoldsOutput(staged->Path()) && staged->Commit();
}

}  // namespace conversion
