/*
 * Remembers which dialect a tool speaks in a small text file of tab-separated lines. A lookup
 * takes the tool's stamp, reads the file's text and searches its parsed entries for an equal
 * stamp; an update parses the same text, swaps in the new entry and writes the whole text back.
 * Parsing and formatting work on strings alone, apart from the functions that touch the disk.
 * Failures come back as nullopt, empty text or false, so a caller can go on without a cache.
 */
#include "conversion/tool_dialect_cache.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/files.h"
#include "platform/path_text.h"
#include "platform/unique_file.h"

namespace fs = std::filesystem;

namespace conversion {

namespace {

// Compared byte for byte, line end included; a text that starts otherwise yields no entries.
constexpr std::string_view kHeader = "muravel tool dialects 1\n";
// A few tools at most live on one machine; more lines than this are no file of ours.
constexpr std::size_t kMostEntries = 16;
constexpr std::uintmax_t kMostFileBytes = std::uintmax_t{16} * 1024;

struct TEntry {
    TToolStamp stamp;
    ToolDialect dialect = ToolDialect::Current;
};

std::string_view DialectName(ToolDialect dialect) {
    return dialect == ToolDialect::Classic ? "classic" : "current";
}

template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
    // The whole field must be the number: "12x" stops before the end and fails, as do an empty
    // field and a value too large for the type.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Tabs and line feeds separate fields and lines, so a path holding one could not be read back. The
// cast to unsigned lets UTF-8 bytes from 0x80 up pass where char is signed.
bool IsKeyText(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return !text.empty();
}

// "<dialect>\t<size>\t<modified>\t<path>"
std::optional<TEntry> ParseEntry(std::string_view line) {
    std::string_view fields[4];
    // Only the first three tabs split the line; the rest is the path, where a further tab makes
    // IsKeyText refuse it.
    for (int i = 0; i < 3; ++i) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) return std::nullopt;
        fields[i] = line.substr(0, tab);
        line.remove_prefix(tab + 1);
    }
    fields[3] = line;
    TEntry entry;
    if (fields[0] == "classic")
        entry.dialect = ToolDialect::Classic;
    else if (fields[0] != "current")
        return std::nullopt;
    if (!ParseNumber(fields[1], entry.stamp.size) || !ParseNumber(fields[2], entry.stamp.modified))
        return std::nullopt;
    if (!IsKeyText(fields[3])) return std::nullopt;
    entry.stamp.path = std::string(fields[3]);
    return entry;
}

// The entries of a cache text in their order; none when the text is not a cache.
std::vector<TEntry> ParseEntries(std::string_view text) {
    std::vector<TEntry> entries;
    // substr stops at the text's end, so an empty or short text simply compares unequal.
    if (text.substr(0, kHeader.size()) != kHeader) return entries;
    text.remove_prefix(kHeader.size());
    // Only entries that parse count towards the limit; a malformed line is skipped and reading
    // goes on.
    while (!text.empty() && entries.size() < kMostEntries) {
        const std::size_t end = text.find('\n');
        // A last line without its end was cut short by a writer that failed: not trusted.
        if (end == std::string_view::npos) break;
        if (std::optional<TEntry> entry = ParseEntry(text.substr(0, end)))
            entries.push_back(std::move(*entry));
        text.remove_prefix(end + 1);
    }
    return entries;
}

fs::path CacheHome() {
    // Only an absolute XDG_CACHE_HOME counts; a relative one is to be ignored.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && fs::path(xdg).is_absolute())
        return xdg;
#if defined(_WIN32)
    // Where Windows keeps a user's caches.
    if (const char* local = std::getenv("LOCALAPPDATA"); local && fs::path(local).is_absolute())
        return local;
#endif
    if (const char* home = std::getenv("HOME"); home && fs::path(home).is_absolute())
        return fs::path(home) / ".cache";
    // An empty path stands for no usable directory; DialectCacheFile turns it into nullopt.
    return {};
}

}  // namespace

std::optional<TToolStamp> StampOfTool(const fs::path& tool) {
    std::error_code error;
    // Resolving links first lets several links to one tool share an entry, and makes the size and
    // time those of the real file.
    const fs::path resolved = fs::canonical(tool, error);
    if (error) return std::nullopt;
    TToolStamp stamp;
    stamp.size = fs::file_size(resolved, error);
    if (error) return std::nullopt;
    const fs::file_time_type modified = fs::last_write_time(resolved, error);
    if (error) return std::nullopt;
    stamp.modified = modified.time_since_epoch().count();
    stamp.path = platform::PathUtf8(resolved);
    if (!IsKeyText(stamp.path)) return std::nullopt;
    return stamp;
}

std::optional<ToolDialect> CachedDialect(std::string_view text, const TToolStamp& stamp) {
    for (const TEntry& entry : ParseEntries(text))
        if (entry.stamp == stamp) return entry.dialect;
    return std::nullopt;
}

std::string WithCachedDialect(std::string_view text, const TToolStamp& stamp, ToolDialect dialect) {
    std::vector<TEntry> entries = ParseEntries(text);
    // Matching on the path alone also removes the entry of an earlier state of the tool, whose
    // size or time differs from the new stamp.
    std::erase_if(entries, [&](const TEntry& entry) { return entry.stamp.path == stamp.path; });
    // Makes room for the one entry appended below: with 16 entries, 16 - 16 + 1 = 1 goes from the
    // front, where the oldest stand because new ones join at the end.
    if (entries.size() >= kMostEntries)
        entries.erase(entries.begin(),
                      entries.begin() + std::ptrdiff_t(entries.size() - kMostEntries + 1));
    entries.push_back({stamp, dialect});
    std::string out(kHeader);
    for (const TEntry& entry : entries) {
        out += DialectName(entry.dialect);
        out += '\t';
        out += std::to_string(entry.stamp.size);
        out += '\t';
        out += std::to_string(entry.stamp.modified);
        out += '\t';
        out += entry.stamp.path;
        out += '\n';
    }
    return out;
}

std::optional<fs::path> DialectCacheFile() {
    if (const char* off = std::getenv(kNoCacheVariable);
        off && *off && std::string_view(off) != "0")
        return std::nullopt;
    const fs::path home = CacheHome();
    if (home.empty()) return std::nullopt;
    const fs::path dir = home / "muravel";
    if (!platform::CreateDirectories(dir) || !platform::IsWritableDirectory(dir))
        return std::nullopt;
    return dir / "tool-dialects";
}

std::string ReadDialectCache(const fs::path& file) {
    if (!platform::IsRegularFile(file)) return {};
    const std::optional<std::uint64_t> size = platform::FileSize(file);
    if (!size || *size > kMostFileBytes) return {};
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return in.bad() ? std::string() : text;
}

bool WriteDialectCache(const fs::path& file, std::string_view text) {
    // The text goes to a second file in the same directory first, so the existing cache stays
    // whole until the replacement.
    const std::optional<fs::path> staged = platform::CreateFileBeside(file);
    if (!staged) return false;
    bool written;
    {
        std::ofstream out(*staged, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Closing flushes the buffered bytes, so the check after it also catches a write that
        // fails only then, such as on a full disk. The file is closed before it is renamed.
        out.close();
        written = !out.fail();
    }
    if (written && platform::ReplaceFile(*staged, file)) return true;
    platform::DeleteFile(*staged);
    return false;
}

}  // namespace conversion
