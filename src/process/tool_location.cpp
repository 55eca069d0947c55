#include "process/tool_location.h"

#include <cstdlib>

#include "platform/module_path.h"
#include "platform/process.h"

namespace fs = std::filesystem;

fs::path FindTool(std::string_view baseName) {
    if (baseName.empty()) return {};
    const std::string fileName = platform::ExecutableFileName(baseName);
    if (fs::path candidate = platform::ModuleDirectory() / fileName;
        platform::IsExecutableFile(candidate))
        return candidate;
    if (const char* toolsDir = std::getenv(kToolsDirVariable); toolsDir && *toolsDir) {
        if (fs::path candidate = fs::path(toolsDir) / fileName;
            platform::IsExecutableFile(candidate))
            return candidate;
    }
    return platform::FindOnSearchPath(fileName);
}
