/*
 * Builds file name arguments that the tool takes as files, and the restricting options that go
 * before an input.
 */
#include "conversion/tool_file_name.h"

#include "media/input_formats.h"

namespace conversion {

namespace {

// Widens byte by byte, which is right for ASCII only.
std::wstring Widened(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

}  // namespace

std::wstring ToolFileArgument(std::wstring_view name) { return L"file:" + std::wstring(name); }

std::wstring ClassicToolFileName(std::wstring_view name) {
    const std::size_t colon = name.find(L':');
    // In "ab:c" the colon is at 2, so it gets the prefix; "C:x" (1) and "dir/a:b" (a slash before
    // it) do not.
    const bool protocol = colon != std::wstring_view::npos && colon >= 2 &&
                          name.substr(0, colon).find_first_of(L"/\\") == std::wstring_view::npos;
    return protocol ? L"file:" + std::wstring(name) : std::wstring(name);
}

std::vector<std::wstring> ToolInputArguments(std::wstring_view name) {
    return {L"-protocol_whitelist",
            Widened(media::kAllowedProtocols),
            L"-format_whitelist",
            Widened(media::AllowedDemuxerList()),
            L"-i",
            ToolFileArgument(name)};
}

}  // namespace conversion
