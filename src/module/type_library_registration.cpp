/*
 * Writes and removes a type library's keys directly in a registry tree, driven by the library's
 * description. Both directions build their paths with LibraryKey, VersionText and InterfaceKey; a
 * path changed on one side alone would make removal miss what registration wrote. Neither
 * direction returns a status, so whether the changes last is up to the caller's transaction.
 */
#include "module/type_library_registration.h"

#include <string>
#include <variant>

namespace module {

namespace {

using platform::RegistryRoot;

// A null pointer gives an empty string, so a description may lack a text.
std::wstring Wide(const char16_t* text) {
    std::wstring result;
    for (; text && *text; ++text) result += static_cast<wchar_t>(*text);
    return result;
}

std::wstring VersionText(const com::TLibraryDesc& library) {
    return std::to_wstring(library.majorVersion) + L"." + std::to_wstring(library.minorVersion);
}

std::wstring LibraryKey(const com::TLibraryDesc& library) {
    return L"TypeLib\\" + GuidText(*library.libid);
}

std::wstring InterfaceKey(const com::TInterfaceDesc& face) {
    return L"Interface\\" + GuidText(*face.iid);
}

}  // namespace

void RegisterTypeLibrary(platform::RegistryTree& tree, const com::TLibraryDesc& library,
                         const std::filesystem::path& libraryFile) {
    constexpr RegistryRoot root = RegistryRoot::ClassesRoot;
    const std::wstring libid = GuidText(*library.libid);
    const std::wstring version = VersionText(library);
    const std::wstring versionKey = LibraryKey(library) + L"\\" + version;
    // No CreateKey comes first: these writes count on SetValue to make the missing keys along the
    // path.
    tree.SetValue(root, versionKey, L"", Wide(library.helpString));
    tree.SetValue(root, versionKey + L"\\0\\win32", L"", libraryFile.wstring());
    tree.SetValue(root, versionKey + L"\\FLAGS", L"", std::wstring(L"0"));
    tree.SetValue(root, versionKey + L"\\HELPDIR", L"", libraryFile.parent_path().wstring());

    const std::wstring marshaler = GuidText(kAutomationMarshalerClsid);
    for (unsigned i = 0; i < library.interfaceCount; ++i) {
        const com::TInterfaceDesc& face = *library.interfaces[i];
        const std::wstring key = InterfaceKey(face);
        tree.SetValue(root, key, L"", Wide(face.name));
        tree.SetValue(root, key + L"\\ProxyStubClsid", L"", marshaler);
        tree.SetValue(root, key + L"\\ProxyStubClsid32", L"", marshaler);
        tree.SetValue(root, key + L"\\TypeLib", L"", libid);
        // Together with the LIBID above, this names the version key the interface belongs to.
        tree.SetValue(root, key + L"\\TypeLib", L"Version", version);
    }
}

void UnregisterTypeLibrary(platform::RegistryTree& tree, const com::TLibraryDesc& library) {
    constexpr RegistryRoot root = RegistryRoot::ClassesRoot;
    for (unsigned i = 0; i < library.interfaceCount; ++i) {
        const std::wstring key = InterfaceKey(*library.interfaces[i]);
        // An interface registered by another library is that library's to remove.
        const auto owner = tree.GetValue(root, key + L"\\TypeLib", L"");
        const auto* ownerText = owner ? std::get_if<std::wstring>(&*owner) : nullptr;
        // A missing value or a number leaves ownerText null, and the interface key then stays. The
        // comparison is by GUID value, so the case of the stored text does not matter.
        if (ownerText && IsGuidText(*ownerText, *library.libid)) tree.DeleteTree(root, key);
    }
    tree.DeleteTree(root, LibraryKey(library) + L"\\" + VersionText(library));
    // Other versions of the library share the LIBID key, so it goes when no subkey remains. The
    // existence test covers a library that was not registered.
    if (tree.KeyExists(root, LibraryKey(library)) &&
        tree.SubkeyNames(root, LibraryKey(library)).empty())
        tree.DeleteTree(root, LibraryKey(library));
}

}  // namespace module
