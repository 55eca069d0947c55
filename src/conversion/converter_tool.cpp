#include "conversion/converter_tool.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "platform/text.h"
#include "process/execute.h"
#include "process/tool_location.h"

namespace fs = std::filesystem;

namespace {

conversion::ToolDialect AskToolVersion(const fs::path& tool) {
    CExecute execute(tool, true, true);
    if (!execute.Run({L"-version"})) return conversion::ToolDialect::Current;
    std::string text;
    char buffer[1024 + 1] = {};
    while (std::size_t n = execute.ReadOutput(buffer, 1024)) {
        text.append(buffer, n);
        if (text.find('\n') != std::string::npos) break;
    }
    return conversion::DialectFromVersionLine(std::string_view(text).substr(0, text.find('\n')));
}

conversion::ToolDialect VersionDialect(const fs::path& tool) {
    static std::mutex lock;
    static std::map<fs::path, conversion::ToolDialect> known;
    std::lock_guard guard(lock);
    const auto found = known.find(tool);
    if (found != known.end()) return found->second;
    return known.emplace(tool, AskToolVersion(tool)).first->second;
}

}  // namespace

TConverterTool FindConverterTool(std::wstring_view dialectOption, const logs::CTaggedLog& log) {
    TConverterTool tool;
    tool.path = FindTool("ffmpeg", log);
    std::optional<conversion::ToolDialect> chosen = conversion::DialectOverride(dialectOption);
    if (!chosen) {
        if (const char* variable = std::getenv(kToolDialectVariable))
            chosen = conversion::DialectOverride(platform::AnsiToWide(variable));
    }
    if (chosen)
        tool.dialect = *chosen;
    else if (!tool.path.empty())
        tool.dialect = VersionDialect(tool.path);
    return tool;
}
