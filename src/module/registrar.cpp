/*
 * Runs a script against a registry tree by walking its keys recursively, carrying the parent's
 * path down and filling in names and data through Replace on the way. The walk stops at the first
 * status that is not Ok and hands it up unchanged. The tree then still holds the changes made so
 * far, so a caller that needs all or nothing has to discard it. The remaining functions convert
 * GUIDs and outcomes between their registry and COM forms.
 */
#include "module/registrar.h"

#include <cstdint>

namespace module {

namespace {

using platform::RegistryStatus;
using platform::RegistryTree;

std::wstring Join(const std::wstring& parent, const std::wstring& name) {
    return parent.empty() ? name : parent + L"\\" + name;
}

RegistryStatus RegisterKey(RegistryTree& tree, platform::RegistryRoot root,
                           const std::wstring& parent, const TScriptKey& key,
                           const TReplacements& replacements) {
    const auto name = Replace(key.name, replacements);
    // An empty name at the top level would make the path empty, which is the root itself; further
    // down, the path would end in a backslash.
    if (!name || name->empty()) return RegistryStatus::InvalidArgument;
    const std::wstring path = Join(parent, *name);
    // Has to come before CreateKey: it clears out what an earlier registration left, and the key
    // is then made anew.
    if (key.rule == TKeyRule::ForceRemove) tree.DeleteTree(root, path);
    tree.CreateKey(root, path);
    for (const TScriptValue& value : key.values) {
        const auto valueName = Replace(value.name, replacements);
        const auto data = Replace(value.data, replacements);
        if (!valueName || !data) return RegistryStatus::InvalidArgument;
        tree.SetValue(root, path, *valueName, *data);
    }
    for (const TScriptKey& subkey : key.subkeys) {
        const RegistryStatus status = RegisterKey(tree, root, path, subkey, replacements);
        if (status != RegistryStatus::Ok) return status;
    }
    return RegistryStatus::Ok;
}

RegistryStatus UnregisterKey(RegistryTree& tree, platform::RegistryRoot root,
                             const std::wstring& parent, const TScriptKey& key,
                             const TReplacements& replacements) {
    const auto name = Replace(key.name, replacements);
    if (!name || name->empty()) return RegistryStatus::InvalidArgument;
    const std::wstring path = Join(parent, *name);
    // A missing key counts as removed, so unregistering twice succeeds.
    if (!tree.KeyExists(root, path)) return RegistryStatus::Ok;
    if (key.rule == TKeyRule::ForceRemove) {
        tree.DeleteTree(root, path);
        return RegistryStatus::Ok;
    }
    for (const TScriptKey& subkey : key.subkeys) {
        const RegistryStatus status = UnregisterKey(tree, root, path, subkey, replacements);
        if (status != RegistryStatus::Ok) return status;
    }
    // Leaves before the values are touched: a NoRemove key keeps even the values the script names.
    if (key.rule == TKeyRule::NoRemove) return RegistryStatus::Ok;
    for (const TScriptValue& value : key.values) {
        const auto valueName = Replace(value.name, replacements);
        if (!valueName) return RegistryStatus::InvalidArgument;
        tree.DeleteValue(root, path, *valueName);
    }
    // A subkey the script does not list, or a NoRemove subkey that stayed, keeps this key in
    // place.
    if (tree.SubkeyNames(root, path).empty()) tree.DeleteTree(root, path);
    return RegistryStatus::Ok;
}

}  // namespace

// Scans once from left to right and does not look again at what it has inserted, so a percent sign
// inside a table value stays as it is. With NAME standing for x, "a%NAME%b%%" gives "axb%".
std::optional<std::wstring> Replace(const std::wstring& text, const TReplacements& replacements) {
    std::wstring result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'%') {
            result += text[i];
            continue;
        }
        const std::size_t close = text.find(L'%', i + 1);
        if (close == std::wstring::npos) return std::nullopt;
        const std::wstring name = text.substr(i + 1, close - i - 1);
        if (name.empty()) {
            result += L'%';
        } else {
            const auto found = replacements.find(name);
            if (found == replacements.end()) return std::nullopt;
            result += found->second;
        }
        i = close;
    }
    return result;
}

RegistryStatus RegisterScript(RegistryTree& tree, const TScript& script,
                              const TReplacements& replacements) {
    for (const TScriptKey& key : script.keys) {
        const RegistryStatus status = RegisterKey(tree, script.root, L"", key, replacements);
        if (status != RegistryStatus::Ok) return status;
    }
    return RegistryStatus::Ok;
}

RegistryStatus UnregisterScript(RegistryTree& tree, const TScript& script,
                                const TReplacements& replacements) {
    for (const TScriptKey& key : script.keys) {
        const RegistryStatus status = UnregisterKey(tree, script.root, L"", key, replacements);
        if (status != RegistryStatus::Ok) return status;
    }
    return RegistryStatus::Ok;
}

std::wstring GuidText(const GUID& guid) {
    const std::string text = com::GuidToString(guid);
    return std::wstring(text.begin(), text.end());
}

bool IsGuidText(const std::wstring& text, const GUID& guid) {
    std::string narrow;
    for (wchar_t c : text) {
        // Refused before the cast, which could otherwise cut a character down to an ASCII one,
        // such as 0x141 to 0x41.
        if (c > 0x7F) return false;
        narrow += static_cast<char>(c);
    }
    GUID parsed{};
    return com::ParseGuid(narrow, parsed) && parsed == guid;
}

// Counts on the status values being Win32 error codes: 0 stays S_OK, and 2, for example, becomes
// 0x80070002.
HRESULT RegistryResult(RegistryStatus status) {
    return HRESULT_FROM_WIN32(static_cast<std::uint32_t>(status));
}

}  // namespace module
