// Registration of a type library for automation, as the system's type-library registration
// writes it: TypeLib\{LIBID}\<major>.<minor> with the library's help string, "0\win32" (the file
// holding the library: here the module), FLAGS and HELPDIR; and for every interface
// Interface\{IID} with its name, the automation marshaler as ProxyStubClsid and
// ProxyStubClsid32, and TypeLib with the LIBID and "Version".
#pragma once

#include <filesystem>

#include "com/contract_desc.h"
#include "module/registrar.h"
#include "platform/registry.h"

namespace module {

// The marshaler of automation-compatible interfaces.
inline constexpr GUID kAutomationMarshalerClsid =
    com::Guid("{00020424-0000-0000-C000-000000000046}");

void RegisterTypeLibrary(platform::RegistryTree& tree, const com::TLibraryDesc& library,
                         const std::filesystem::path& libraryFile);
// Removes the library's version key (and the LIBID key when no other version is left) and the
// Interface keys that name this library; what is not there is not an error.
void UnregisterTypeLibrary(platform::RegistryTree& tree, const com::TLibraryDesc& library);

}  // namespace module
