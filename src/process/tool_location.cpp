/*
 * SearchTool tries the places in turn and returns at the first hit. It notes each place before
 * trying it, so a miss leaves the full list, which the logging FindTool turns into its message.
 */
#include "process/tool_location.h"

#include <cstdlib>

#include "platform/module_path.h"
#include "platform/path_text.h"
#include "platform/process.h"
#include "platform/text.h"

namespace fs = std::filesystem;

TToolSearch SearchTool(std::string_view baseName) {
    TToolSearch search;
    if (baseName.empty()) return search;
    const std::string fileName = platform::ExecutableFileName(baseName);
    const fs::path ownDirectory = platform::ModuleDirectory();
    search.places.push_back(platform::PathUtf8(ownDirectory));
    if (fs::path candidate = ownDirectory / fileName; platform::IsExecutableFile(candidate)) {
        search.path = std::move(candidate);
        return search;
    }
    // An empty variable counts as unset: joined to an empty directory, the file name would stand
    // alone and be resolved against the working directory.
    if (const char* toolsDir = std::getenv(kToolsDirVariable); toolsDir && *toolsDir) {
        search.places.emplace_back(toolsDir);
        if (fs::path candidate = fs::path(toolsDir) / fileName;
            platform::IsExecutableFile(candidate)) {
            search.path = std::move(candidate);
            return search;
        }
    }
    const char* pathVariable = std::getenv("PATH");
    search.places.push_back(pathVariable ? std::string("PATH=") + pathVariable : "PATH unset");
    search.path = platform::FindOnSearchPath(fileName);
    return search;
}

fs::path FindTool(std::string_view baseName) { return SearchTool(baseName).path; }

fs::path FindTool(std::string_view baseName, const logs::CTaggedLog& log) {
    TToolSearch search = SearchTool(baseName);
    if (search.path.empty()) {
        MURAVEL_LOG(log, kLevelFailure) << ToolNotFoundText(baseName, search.places);
    }
    // The move is explicit because a member of a local object is not moved implicitly on return.
    return std::move(search.path);
}

std::wstring ToolNotFoundText(std::string_view baseName, const std::vector<std::string>& places) {
    std::wstring text = L"The tool " + platform::AnsiToWide(baseName) + L" was not found";
    // An empty list, as an empty name gives, adds nothing; "/a" and "PATH unset" add "; looked in:
    // /a, PATH unset".
    for (std::size_t i = 0; i < places.size(); ++i)
        text += (i == 0 ? L"; looked in: " : L", ") + platform::AnsiToWide(places[i]);
    return text;
}
