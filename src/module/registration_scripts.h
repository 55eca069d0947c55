// What the module writes to the registry: the AppID script, the class script, and the
// replacements they are run with.
#pragma once

#include <filesystem>

#include "module/registrar.h"

namespace module {

// HKEY_CLASSES_ROOT: NoRemove AppID with the module's AppID and "Muravel.DLL".
const TScript& AppIdScript();
// HKEY_CLASSES_ROOT: both ProgIDs and NoRemove CLSID with the ForceRemove class key.
const TScript& ClassScript();

// APPID, MODULE (the module's full path), MODULETYPE, MODULEGUID and FriendlyName.
TReplacements RegistrationReplacements(const std::filesystem::path& modulePath);

}  // namespace module
