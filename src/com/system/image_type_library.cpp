/*
 * Finds the type library held by the module this code runs in and looks up type information in it
 * by GUID. The first call to any of the functions loads the library into a static inside Loaded,
 * whose initialisation C++ runs once even with several threads; the later calls read that result.
 * A failed load is kept as well, as a null library beside its path, and is not tried again.
 */
#include <mutex>
#include <string>

#include "com/system_type_library.h"
#include "platform/module_path.h"

namespace com {

namespace {

struct TLoaded {
    std::u16string path;
    ITypeLib* library = nullptr;
};

const TLoaded& Loaded() {
    // Loaded once: the library lives as long as the image that holds it.
    static const TLoaded loaded = [] {
        TLoaded result;
        const std::wstring wide = platform::ModuleFilePath().wstring();
        // Copied unit by unit: wchar_t on Windows is a UTF-16 unit, like char16_t.
        result.path.assign(wide.begin(), wide.end());
        if (FAILED(LoadTypeLibEx(result.path.c_str(), REGKIND_NONE, &result.library)))
            result.library = nullptr;
        return result;
    }();
    return loaded;
}

}  // namespace

ITypeLib* ImageTypeLibrary() { return Loaded().library; }

std::u16string ImageTypeLibraryPath() { return Loaded().path; }

HRESULT GetImageTypeInfo(const GUID& guid, ITypeInfo** info, bool vtableView) {
    if (!info) return E_POINTER;
    *info = nullptr;
    ITypeLib* library = ImageTypeLibrary();
    if (!library) return TYPE_E_LIBNOTREGISTERED;
    ITypeInfo* found = nullptr;
    HRESULT hr = library->GetTypeInfoOfGuid(guid, &found);
    if (FAILED(hr)) return hr;
    if (vtableView) {
        // The dual interface's vtable half is the implemented type at index -1.
        HREFTYPE ref = 0;
        ITypeInfo* vtable = nullptr;
        hr = found->GetRefTypeOfImplType(static_cast<UINT>(-1), &ref);
        if (SUCCEEDED(hr)) hr = found->GetRefTypeInfo(ref, &vtable);
        // The dispatch view was needed only to reach the other one; releasing it before the check
        // covers success and failure alike.
        found->Release();
        if (FAILED(hr)) return hr;
        found = vtable;
    }
    *info = found;
    return S_OK;
}

}  // namespace com
