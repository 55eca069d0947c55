// Registering the module as the in-process server of CVideoConverter, and removing it again.
#pragma once

#include <filesystem>

#include "com/types.h"
#include "platform/registry.h"

namespace module {

// The AppID, then the class, then the type library with its interfaces, all in one registry
// transaction: the first step that fails ends the registration with its HRESULT and leaves the
// registry as it was. The calling thread runs with the system's default locale meanwhile and gets
// its own back.
HRESULT RegisterServer(platform::Registry& registry, const std::filesystem::path& modulePath);
// On Windows, into the system's registry, the type library and its interfaces are registered by
// the system (RegisterTypeLib after the transaction, UnRegisterTypeLib before it); a registry
// file gets our own keys, as elsewhere.
// The class and the type library, then (when that worked) the AppID; one transaction as well.
HRESULT UnregisterServer(platform::Registry& registry, const std::filesystem::path& modulePath);

}  // namespace module
