/*
 * Locates the ffmpeg executable and settles its argument dialect, trying the cheap sources first:
 * the caller's option, the environment variable, a map in memory, the cache file and last a run of
 * the tool. A later source is consulted only when the earlier ones gave no answer. The map is
 * shared by the whole process under a mutex, and DetectToolDialect can also be called directly,
 * which bypasses it.
 */
#include "conversion/converter_tool.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "conversion/tool_dialect_cache.h"
#include "platform/text.h"
#include "process/execute.h"
#include "process/tool_location.h"

namespace fs = std::filesystem;

namespace {

const wchar_t* DialectText(conversion::ToolDialect dialect) {
    return dialect == conversion::ToolDialect::Classic ? L"classic" : L"current";
}

// A run that fails counts as Current, and that answer is remembered like a real one. Without a
// newline in the output, the whole text is taken as the version line.
conversion::ToolDialect AskToolVersion(const fs::path& tool) {
    CExecute execute(tool, true, true);
    if (!execute.Run({L"-version"})) return conversion::ToolDialect::Current;
    std::string text;
    char buffer[1024 + 1] = {};
    // The line may arrive in pieces, so they are joined until a newline appears; the rest of the
    // output isn't needed.
    while (std::size_t n = execute.ReadOutput(buffer, 1024)) {
        text.append(buffer, n);
        if (text.find('\n') != std::string::npos) break;
    }
    return conversion::DialectFromVersionLine(std::string_view(text).substr(0, text.find('\n')));
}

// Asked once per tool file state and process: a tool replaced while the process runs (another
// size or modification time) is asked again.
conversion::ToolDialect VersionDialect(const fs::path& tool, const logs::CTaggedLog& log) {
    static std::mutex lock;
    static std::map<std::pair<fs::path, std::optional<conversion::TToolStamp>>,
                    conversion::ToolDialect>
        known;
    std::optional<conversion::TToolStamp> stamp = conversion::StampOfTool(tool);
    // Held during detection too, so a second thread asking about the same tool waits for the
    // answer instead of starting another run.
    std::lock_guard guard(lock);
    auto key = std::make_pair(tool, std::move(stamp));
    const auto found = known.find(key);
    if (found != known.end()) return found->second;
    // Without a stamp the cache file is left out, as an entry couldn't be tied to a state of the
    // tool; the map still keeps the answer under the empty stamp.
    const conversion::ToolDialect dialect = conversion::DetectToolDialect(
        tool, key.second ? conversion::DialectCacheFile() : std::nullopt, log);
    return known.emplace(std::move(key), dialect).first->second;
}

}  // namespace

namespace conversion {

ToolDialect DetectToolDialect(const fs::path& tool, const std::optional<fs::path>& cacheFile,
                              const logs::CTaggedLog& log) {
    // No cache file means no stamp, and the missing stamp then skips both the reading and the
    // writing below.
    const std::optional<TToolStamp> stamp = cacheFile ? StampOfTool(tool) : std::nullopt;
    std::string cached;
    if (stamp) {
        cached = ReadDialectCache(*cacheFile);
        if (const std::optional<ToolDialect> dialect = CachedDialect(cached, *stamp)) {
            MURAVEL_LOG(log, kLevelDetail)
                << L"Tool dialect from the cache: " << DialectText(*dialect);
            return *dialect;
        }
    }
    const ToolDialect dialect = AskToolVersion(tool);
    MURAVEL_LOG(log, kLevelDetail) << L"Tool dialect from -version: " << DialectText(dialect);
    // For the next process; a cache that cannot be written changes nothing for this one.
    if (stamp) WriteDialectCache(*cacheFile, WithCachedDialect(cached, *stamp, dialect));
    return dialect;
}

}  // namespace conversion

TConverterTool FindConverterTool(std::string_view dialectOption, const logs::CTaggedLog& log) {
    TConverterTool tool;
    tool.path = FindTool("ffmpeg", log);
    // The option's letters fold as wide characters, as the variable's do.
    std::optional<conversion::ToolDialect> chosen =
        conversion::DialectOverride(platform::Utf8ToWideLossy(dialectOption));
    if (!chosen) {
        if (const char* variable = std::getenv(kToolDialectVariable))
            chosen = conversion::DialectOverride(platform::AnsiToWide(variable));
    }
    // An override spares the tool run. With neither an override nor a tool, the structure's
    // default, Current, stays.
    if (chosen)
        tool.dialect = *chosen;
    else if (!tool.path.empty())
        tool.dialect = VersionDialect(tool.path, log);
    return tool;
}
