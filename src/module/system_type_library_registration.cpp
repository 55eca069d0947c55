#include "module/system_type_library_registration.h"

#if defined(_WIN32)

#include <string>

#include "com/system_type_library.h"

namespace module {

namespace {

// TYPE_E_REGISTRYACCESS: the keys are not there (already unregistered).
constexpr HRESULT kTypeRegistryAccess = MakeHresult(0x8002801Cu);

std::u16string Utf16(const std::filesystem::path& path) {
    const std::wstring wide = path.wstring();
    return std::u16string(wide.begin(), wide.end());
}

}  // namespace

HRESULT RegisterSystemTypeLibrary(const std::filesystem::path& libraryFile) {
    const std::u16string file = Utf16(libraryFile);
    const std::u16string helpDir = Utf16(libraryFile.parent_path());
    ITypeLib* library = nullptr;
    if (FAILED(LoadTypeLibEx(file.c_str(), REGKIND_NONE, &library))) return SELFREG_E_TYPELIB;
    const HRESULT hr = RegisterTypeLib(library, file.c_str(), helpDir.c_str());
    library->Release();
    return SUCCEEDED(hr) ? S_OK : SELFREG_E_TYPELIB;
}

HRESULT UnregisterSystemTypeLibrary(const com::TLibraryDesc& library) {
    // What is not registered is left alone: the system's UnRegisterTypeLib calls a library it
    // cannot find an invalid argument (Wine) or a registry failure.
    ITypeLib* registered = nullptr;
    if (FAILED(LoadRegTypeLib(*library.libid, library.majorVersion, library.minorVersion, 0,
                              &registered)))
        return S_OK;
    registered->Release();
    const HRESULT hr =
        UnRegisterTypeLib(*library.libid, library.majorVersion, library.minorVersion, 0, SYS_WIN32);
    if (SUCCEEDED(hr) || hr == kTypeRegistryAccess || hr == TYPE_E_LIBNOTREGISTERED) return S_OK;
    return hr;
}

}  // namespace module

#endif
