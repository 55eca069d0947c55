#include "conversion/tool_file_name.h"

#include "media/input_formats.h"

namespace conversion {

namespace {

std::wstring Widened(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

}  // namespace

std::wstring ToolFileArgument(std::wstring_view name) { return L"file:" + std::wstring(name); }

std::vector<std::wstring> ToolInputArguments(std::wstring_view name) {
    return {L"-protocol_whitelist",
            Widened(media::kAllowedProtocols),
            L"-format_whitelist",
            Widened(media::AllowedDemuxerList()),
            L"-i",
            ToolFileArgument(name)};
}

}  // namespace conversion
