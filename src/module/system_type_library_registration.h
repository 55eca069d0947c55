// Registration of the module's type library in the system's registry by the system itself
// (RegisterTypeLib / UnRegisterTypeLib), Windows only. The TypeLib and Interface keys it writes
// are the ones RegisterTypeLibrary (type_library_registration.h) writes into a registry file.
#pragma once

#if defined(_WIN32)

#include <filesystem>

#include "com/contract_desc.h"
#include "com/types.h"

namespace module {

// Loads the type library from `libraryFile` (resource TYPELIB 1) and registers it there;
// SELFREG_E_TYPELIB when either fails.
HRESULT RegisterSystemTypeLibrary(const std::filesystem::path& libraryFile);
// Removes the library's registration; a library that is not registered is no error.
HRESULT UnregisterSystemTypeLibrary(const com::TLibraryDesc& library);

}  // namespace module

#endif
