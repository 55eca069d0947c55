// The current tool's arguments as the builders write them, from a list that names each input as
// "-i NAME": every input read as a file through the file protocol and the allowed demuxers.
#pragma once

#include <string>
#include <vector>

#include "media/input_formats.h"

namespace tool_arguments {

inline std::vector<std::wstring> RestrictedInputs(const std::vector<std::wstring>& plain) {
    const std::string demuxers = media::AllowedDemuxerList();
    std::vector<std::wstring> restricted;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        if (plain[i] != L"-i" || i + 1 == plain.size()) {
            restricted.push_back(plain[i]);
            continue;
        }
        const std::wstring& name = plain[++i];
        restricted.insert(restricted.end(),
                          {L"-protocol_whitelist", L"file", L"-format_whitelist",
                           std::wstring(demuxers.begin(), demuxers.end()), L"-i",
                           name.rfind(L"file:", 0) == 0 ? name : L"file:" + name});
    }
    return restricted;
}

}  // namespace tool_arguments
