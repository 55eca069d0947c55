// The dialect of each converter tool, remembered across processes so that a new process need not
// run "<tool> -version" again: one small text file in the user's cache directory, one line per
// tool, keyed by the tool's resolved path, size and modification time. The file is only ever a
// hint for the dialect: a line that does not parse, or names another file state, is ignored, and
// a file of another form is replaced at the next write.
#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/tool_dialect.h"

namespace conversion {

// Set to anything but "" or "0", turns the cache off: nothing is read or written.
inline constexpr char kNoCacheVariable[] = "MURAVEL_NO_CACHE";

// The state of a tool file the entry is good for.
struct TToolStamp {
    std::string path;  // resolved (no symbolic links), UTF-8
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // the file clock's count
    // NOLINTNEXTLINE(modernize-use-nullptr): clang-tidy 14 misreads the defaulted comparison
    auto operator<=>(const TToolStamp&) const = default;
};

// The stamp of the file `tool` reaches; nullopt when it cannot be read or its name cannot be a
// key (a control character in it).
std::optional<TToolStamp> StampOfTool(const std::filesystem::path& tool);

// The dialect the cache text holds for `stamp`; nullopt when it holds none, or is not a cache.
std::optional<ToolDialect> CachedDialect(std::string_view text, const TToolStamp& stamp);
// The cache text `text` becomes with `stamp` recorded as speaking `dialect`: the entries of other
// tools that parse are kept (the newest few), those of the same path are replaced.
std::string WithCachedDialect(std::string_view text, const TToolStamp& stamp, ToolDialect dialect);

// The cache file: <$XDG_CACHE_HOME or ~/.cache>/muravel/tool-dialects, its directory made when
// missing. Nullopt when the cache is off (kNoCacheVariable) or no cache directory is writable.
std::optional<std::filesystem::path> DialectCacheFile();

// The file's text, empty when it is missing, unreadable or too large to be ours.
std::string ReadDialectCache(const std::filesystem::path& file);
// Replaces the file with `text` in one rename; false when it could not.
bool WriteDialectCache(const std::filesystem::path& file, std::string_view text);

}  // namespace conversion
