/*
 * Puts the module into the registry or takes it out by running the scripts and the type-library
 * writer on a tree inside Registry::Update. The status the callback returns is the outcome, which
 * RegistryResult turns into an HRESULT. SystemWritesTypeLibrary settles beforehand who handles the
 * type library, since the system's own calls work outside the transaction and have to be placed
 * before or after it.
 */
#include "module/registration.h"

#include "com/muravel_contract.h"
#include "module/registrar.h"
#include "module/registration_scripts.h"
#include "module/system_type_library_registration.h"
#include "module/type_library_registration.h"
#include "platform/thread_locale.h"

namespace module {

namespace {

using platform::RegistryStatus;
using platform::RegistryTree;

// The system's registry gets its type-library keys from the system (Windows); a registry file
// gets ours.
bool SystemWritesTypeLibrary(const platform::Registry& registry) {
#if defined(_WIN32)
    // An empty file path stands for the system's registry.
    return registry.File().empty();
#else
    (void)registry;
    return false;
#endif
}

RegistryStatus RegisterAll(RegistryTree& tree, const TReplacements& replacements,
                           const std::filesystem::path& modulePath, bool typeLibrary) {
    RegistryStatus status = RegisterScript(tree, AppIdScript(), replacements);
    if (status != RegistryStatus::Ok) return status;
    status = RegisterScript(tree, ClassScript(), replacements);
    if (status != RegistryStatus::Ok) return status;
    // Returns no status, so this step cannot stop the registration.
    if (typeLibrary) RegisterTypeLibrary(tree, contract::kMuravelLibrary, modulePath);
    return RegistryStatus::Ok;
}

// The AppID goes last and stays in place when removing the class fails.
RegistryStatus UnregisterAll(RegistryTree& tree, const TReplacements& replacements,
                             bool typeLibrary) {
    const RegistryStatus status = UnregisterScript(tree, ClassScript(), replacements);
    if (status != RegistryStatus::Ok) return status;
    if (typeLibrary) UnregisterTypeLibrary(tree, contract::kMuravelLibrary);
    return UnregisterScript(tree, AppIdScript(), replacements);
}

}  // namespace

// One Update each: a rival registration or unregistration in another process runs wholly before
// or after this one, and a failure part way writes nothing.
HRESULT RegisterServer(platform::Registry& registry, const std::filesystem::path& modulePath) {
    // Named so that it lives until the function returns; a temporary would put the thread's locale
    // back at once.
    const platform::CThreadLocaleScope systemLocale;
    const TReplacements replacements = RegistrationReplacements(modulePath);
    const bool system = SystemWritesTypeLibrary(registry);
    const HRESULT hr = RegistryResult(registry.Update(
        [&](RegistryTree& tree) { return RegisterAll(tree, replacements, modulePath, !system); }));
#if defined(_WIN32)
    // Waits for the transaction to succeed, so a failed Update does not leave a type library
    // registered without its class.
    if (SUCCEEDED(hr) && system) return RegisterSystemTypeLibrary(modulePath);
#endif
    return hr;
}

HRESULT UnregisterServer(platform::Registry& registry, const std::filesystem::path& modulePath) {
    const platform::CThreadLocaleScope systemLocale;
    const TReplacements replacements = RegistrationReplacements(modulePath);
    const bool system = SystemWritesTypeLibrary(registry);
#if defined(_WIN32)
    if (system) {
        const HRESULT hr = UnregisterSystemTypeLibrary(contract::kMuravelLibrary);
        // Returns before the transaction starts, so the class and AppID keys are untouched when
        // this fails.
        if (FAILED(hr)) return hr;
    }
#endif
    return RegistryResult(registry.Update(
        [&](RegistryTree& tree) { return UnregisterAll(tree, replacements, !system); }));
}

}  // namespace module
