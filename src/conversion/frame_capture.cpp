// SaveFrame: one picture of the input, taken by the converter tool, as a JPEG file.
#include <algorithm>

#include "conversion/converter_tool.h"
#include "conversion/frame_capture_command.h"
#include "com/com_guard.h"
#include "converter/video_converter.h"
#include "platform/files.h"
#include "platform/text.h"
#include "process/execute.h"

namespace {

// The slow seek decodes from the start, so it goes no further than this.
constexpr double kSlowSeekLimit = 5.0;

bool HasPicture(const std::string& path) {
    const std::optional<std::uint64_t> size = platform::FileSize(path);
    return size && *size > 0;
}

}  // namespace

HRESULT CVideoConverter::SaveFrame(BSTR FileName, double Time) {
    return ComGuard([&]() -> HRESULT {
        const std::wstring input = platform::Utf16ToWideLossy(m_bstrInputFileName.View());
        const std::optional<std::wstring> output = platform::Utf16ToWide(com::BstrView(FileName));
        if (!output || output->empty()) return E_FAIL;
        const std::string outputPath = platform::WideToUtf8Lossy(*output);
        const TConverterTool tool = FindConverterTool(m_videoOptions);

        // Each attempt has a runner of its own: a runner starts one child.
        {
            CExecute fastSeek(tool.path, false, true);
            fastSeek.Run(ArgumentsFor(
                tool.dialect, conversion::BuildFrameCaptureCommand(conversion::EFrameSeek::kFast,
                                                                   Time, input, *output)));
        }
        if (HasPicture(outputPath)) return S_OK;
        // No file at all counts as an empty one: the slow seek gets its chance, too.
        {
            CExecute slowSeek(tool.path, false, true);
            slowSeek.Run(ArgumentsFor(
                tool.dialect, conversion::BuildFrameCaptureCommand(conversion::EFrameSeek::kSlow,
                                                                   std::min(Time, kSlowSeekLimit),
                                                                   input, *output)));
        }
        return HasPicture(outputPath) ? S_OK : E_FAIL;
    });
}
