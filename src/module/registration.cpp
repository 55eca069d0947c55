#include "module/registration.h"

#include "com/muravel_contract.h"
#include "module/registrar.h"
#include "module/registration_scripts.h"
#include "module/type_library_registration.h"
#include "platform/thread_locale.h"

namespace module {

namespace {

using platform::RegistryStatus;
using platform::RegistryTree;

HRESULT RunScript(platform::Registry& registry, const TScript& script,
                  const TReplacements& replacements, bool registering) {
    return RegistryResult(registry.Update([&](RegistryTree& tree) {
        return registering ? RegisterScript(tree, script, replacements)
                           : UnregisterScript(tree, script, replacements);
    }));
}

}  // namespace

HRESULT RegisterServer(platform::Registry& registry, const std::filesystem::path& modulePath) {
    const platform::CThreadLocaleScope systemLocale;
    const TReplacements replacements = RegistrationReplacements(modulePath);
    HRESULT hr = RunScript(registry, AppIdScript(), replacements, true);
    if (FAILED(hr)) return hr;
    hr = RunScript(registry, ClassScript(), replacements, true);
    if (FAILED(hr)) return hr;
    return RegistryResult(registry.Update([&](RegistryTree& tree) {
        RegisterTypeLibrary(tree, contract::kMuravelLibrary, modulePath);
        return RegistryStatus::Ok;
    }));
}

HRESULT UnregisterServer(platform::Registry& registry, const std::filesystem::path& modulePath) {
    const platform::CThreadLocaleScope systemLocale;
    const TReplacements replacements = RegistrationReplacements(modulePath);
    HRESULT hr = RunScript(registry, ClassScript(), replacements, false);
    if (FAILED(hr)) return hr;
    hr = RegistryResult(registry.Update([&](RegistryTree& tree) {
        UnregisterTypeLibrary(tree, contract::kMuravelLibrary);
        return RegistryStatus::Ok;
    }));
    if (FAILED(hr)) return hr;
    return RunScript(registry, AppIdScript(), replacements, false);
}

}  // namespace module
