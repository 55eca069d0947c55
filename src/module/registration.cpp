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

RegistryStatus RegisterAll(RegistryTree& tree, const TReplacements& replacements,
                           const std::filesystem::path& modulePath) {
    RegistryStatus status = RegisterScript(tree, AppIdScript(), replacements);
    if (status != RegistryStatus::Ok) return status;
    status = RegisterScript(tree, ClassScript(), replacements);
    if (status != RegistryStatus::Ok) return status;
    RegisterTypeLibrary(tree, contract::kMuravelLibrary, modulePath);
    return RegistryStatus::Ok;
}

RegistryStatus UnregisterAll(RegistryTree& tree, const TReplacements& replacements) {
    const RegistryStatus status = UnregisterScript(tree, ClassScript(), replacements);
    if (status != RegistryStatus::Ok) return status;
    UnregisterTypeLibrary(tree, contract::kMuravelLibrary);
    return UnregisterScript(tree, AppIdScript(), replacements);
}

}  // namespace

// One Update each: a rival registration or unregistration in another process runs wholly before
// or after this one, and a failure part way writes nothing.
HRESULT RegisterServer(platform::Registry& registry, const std::filesystem::path& modulePath) {
    const platform::CThreadLocaleScope systemLocale;
    const TReplacements replacements = RegistrationReplacements(modulePath);
    return RegistryResult(registry.Update(
        [&](RegistryTree& tree) { return RegisterAll(tree, replacements, modulePath); }));
}

HRESULT UnregisterServer(platform::Registry& registry, const std::filesystem::path& modulePath) {
    const platform::CThreadLocaleScope systemLocale;
    const TReplacements replacements = RegistrationReplacements(modulePath);
    return RegistryResult(
        registry.Update([&](RegistryTree& tree) { return UnregisterAll(tree, replacements); }));
}

}  // namespace module
