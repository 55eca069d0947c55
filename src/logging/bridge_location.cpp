/*
 * Finds the logging bridge library in two steps. SystemBridgeSearchPlaces gathers the candidate
 * directories from the system, and FindBridgeLibrary picks a file using nothing but those places
 * and the file system, so it can be given other places. In the shared directory the library sits
 * in a "Dll" subfolder, in the host's directory directly.
 */
#include "logging/bridge_location.h"

#include <utility>

#include "logging/bridge_api.h"
#include "platform/dynamic_library.h"
#include "platform/files.h"
#include "platform/module_path.h"
#include "platform/path_text.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace logger {

namespace {

constexpr wchar_t kSharedDirKey[] = L"SOFTWARE\\Tarnwick\\";
constexpr wchar_t kSharedDirValue[] = L"SharedDir";

bool IsBlank(wchar_t c) { return (c >= 7 && c <= 13) || c == 32; }

std::wstring_view TrimBlanks(std::wstring_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The library in `directory`, when it is an existing file.
std::filesystem::path CandidateIn(const std::string& directory) {
    const std::string file =
        platform::JoinPath(directory, platform::SharedLibraryFileName(bridge::kLibraryBaseName));
    if (std::filesystem::path path = platform::Utf8Path(file); platform::IsRegularFile(path))
        return path;
    return {};
}

}  // namespace

// Peels one pair of quotes per pass. The value ' "" a ""' becomes '" a "' and then ' a ', which
// has no quotes and is returned with its blanks: trimming serves the test for quotes and is kept
// only where a pair is removed. The size test keeps a lone quote from counting as both ends, which
// would make size - 2 wrap around.
std::wstring StripEnclosingQuotes(std::wstring_view value) {
    std::wstring_view current = value;
    for (;;) {
        const std::wstring_view trimmed = TrimBlanks(current);
        if (trimmed.size() < 2 || trimmed.front() != L'"' || trimmed.back() != L'"') break;
        current = trimmed.substr(1, trimmed.size() - 2);
    }
    return std::wstring(current);
}

BridgeSearchPlaces SystemBridgeSearchPlaces() {
    BridgeSearchPlaces places;
    std::wstring value;
    // With any other status the value stays unset, and FindBridgeLibrary turns to the common files
    // folder.
    if (platform::Registry::Default().ReadString(platform::RegistryRoot::LocalMachine,
                                                 kSharedDirKey, kSharedDirValue,
                                                 value) == platform::RegistryStatus::Ok)
        places.sharedDirValue = std::move(value);
    places.commonFilesDirectory = platform::CommonFilesDirectory();
    places.hostDirectory = platform::HostExecutablePath().parent_path();
    return places;
}

std::filesystem::path FindBridgeLibrary(const BridgeSearchPlaces& places) {
    std::string sharedDir;
    if (places.sharedDirValue) {
        sharedDir = platform::WideToUtf8Lossy(StripEnclosingQuotes(*places.sharedDirValue));
        // A value that is empty once unquoted, or names no existing directory, counts as missing,
        // so the fallback below applies.
        if (sharedDir.empty() || !platform::IsDirectory(platform::Utf8Path(sharedDir)))
            sharedDir.clear();
    }
    if (sharedDir.empty() && !places.commonFilesDirectory.empty() &&
        platform::IsDirectory(places.commonFilesDirectory))
        sharedDir = platform::PathUtf8(places.commonFilesDirectory);

    if (!sharedDir.empty()) {
        if (auto file = CandidateIn(platform::JoinPath(sharedDir, "Dll")); !file.empty())
            return file;
    }
    // An unknown host directory is skipped rather than searched as the current directory.
    if (!places.hostDirectory.empty()) return CandidateIn(platform::PathUtf8(places.hostDirectory));
    return {};
}

}  // namespace logger
