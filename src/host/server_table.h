// The in-process server modules a host has loaded, each once, by the path registered for them.
#pragma once

#include <filesystem>

#include "com/types.h"

namespace host {

// Calls the DllGetClassObject of the module at `modulePath`, loading the module first when it
// is not loaded yet. Errors as CoGetClassObject describes them.
HRESULT GetServerClassObject(const std::filesystem::path& modulePath, REFCLSID clsid, REFIID iid,
                             void** ppv);

// Unloads the modules whose DllCanUnloadNow returns S_OK.
void FreeUnusedServers();

unsigned LoadedServerCount();

}  // namespace host
