// A registrar script as data: keys under a registry root with their values and the rules for
// their removal, written on registration and removed on unregistration.
//
// Key names and value data may hold replacements, "%NAME%", filled in from a table when the
// script runs ("%%" stands for one percent sign).
//
// Registration creates every key (an existing key is kept) and sets its values; a ForceRemove key
// is first deleted with everything below it, so that it is recreated from scratch.
// Unregistration goes depth first: a ForceRemove key is deleted whole; any other key loses the
// values the script names and its listed subkeys, and is then deleted when nothing else is left
// below it; a NoRemove key is never deleted.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "com/types.h"
#include "platform/registry.h"

namespace module {

enum class TKeyRule { Normal, NoRemove, ForceRemove };

struct TScriptValue {
    std::wstring name;  // empty for the key's default value
    std::wstring data;
};

struct TScriptKey {
    std::wstring name;
    TKeyRule rule = TKeyRule::Normal;
    std::vector<TScriptValue> values = {};
    std::vector<TScriptKey> subkeys = {};
};

struct TScript {
    platform::RegistryRoot root = platform::RegistryRoot::ClassesRoot;
    std::vector<TScriptKey> keys = {};
};

using TReplacements = std::map<std::wstring, std::wstring>;

// `text` with its replacements filled in; nullopt when it names one the table does not have or
// a "%" is left open.
std::optional<std::wstring> Replace(const std::wstring& text, const TReplacements& replacements);

// Runs the script on `tree`. A replacement that cannot be filled in is InvalidArgument.
platform::RegistryStatus RegisterScript(platform::RegistryTree& tree, const TScript& script,
                                        const TReplacements& replacements);
platform::RegistryStatus UnregisterScript(platform::RegistryTree& tree, const TScript& script,
                                          const TReplacements& replacements);

// The braced registry form of `guid`, and whether `text` is that form (in either case).
std::wstring GuidText(const GUID& guid);
bool IsGuidText(const std::wstring& text, const GUID& guid);

// A registry outcome as the HRESULT a registration returns (S_OK, or the Win32 error).
HRESULT RegistryResult(platform::RegistryStatus status);

}  // namespace module
