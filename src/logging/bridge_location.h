// Where the logging bridge library is looked for: the "Dll" folder of the shared directory (the
// registry's "SharedDir" under HKEY_LOCAL_MACHINE "SOFTWARE\Tarnwick\", else the system's common
// files folder), then the host executable's directory.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace logger {

struct BridgeSearchPlaces {
    std::optional<std::wstring> sharedDirValue;  // the registry value as stored, when present
    std::filesystem::path commonFilesDirectory;
    std::filesystem::path hostDirectory;
};

// The places on this system: the registry, the common files folder, the host's directory.
BridgeSearchPlaces SystemBridgeSearchPlaces();

// The bridge library file to load, or an empty path when there is none. Only the first existing
// shared directory is searched: the common files folder stands in for a missing "SharedDir",
// not for a shared directory without the library.
std::filesystem::path FindBridgeLibrary(const BridgeSearchPlaces& places);

// Removes enclosing double quotes, as often as the value, ignoring white space (codes 7 to 13
// and 32) at both ends, starts and ends with one. A value without them is returned unchanged.
std::wstring StripEnclosingQuotes(std::wstring_view value);

}  // namespace logger
