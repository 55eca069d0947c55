// muravel register / unregister: the module's own registration entry points.
#include <cstdio>
#include <iostream>

#include "commands.h"
#include "host/program_support.h"

namespace muravel_cli {

int Register(const CComponent& component, bool add) {
    using TEntry = HRESULT STDMETHODCALLTYPE();
    // The cast fixes the signature and calling convention of the call below; both must match what
    // the module exports.
    auto* entry = reinterpret_cast<TEntry*>(
        component.Function(add ? "DllRegisterServer" : "DllUnregisterServer"));
    if (!entry) {
        std::cerr << "muravel: the module has no registration entry\n";
        return 1;
    }
    const HRESULT hr = entry();
    // FAILED is true only for negative codes, so S_FALSE counts as success.
    if (FAILED(hr)) {
        char text[16];
        // "0x", eight digits and the terminator take 11 of the 16 bytes.
        std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
        std::cerr << "muravel: " << (add ? "registration" : "unregistration") << " failed: " << text
                  << "\n";
        return 1;
    }
    std::cout << (add ? "registered " : "unregistered ") << host::PathUtf8(component.ModulePath())
              << "\n";
    return 0;
}

}  // namespace muravel_cli
