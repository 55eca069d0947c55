/*
 * Keeps a process-wide map from registered path to loaded module and its entry points.
 * GetServerClassObject adds a module on first use and calls into it; FreeUnusedServers drops those
 * that agree to go. One lock covers the map and the calls into the modules.
 */
#include "host/server_table.h"

#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "host/activation.h"
#include "platform/dynamic_library.h"

namespace host {

namespace {

using GetClassObjectFunction = HRESULT STDMETHODCALLTYPE(REFCLSID, REFIID, void**);
using CanUnloadNowFunction = HRESULT STDMETHODCALLTYPE();

// The two pointers lead into the library, so they must not be used after the entry is erased.
struct TLoadedServer {
    std::unique_ptr<platform::DynamicLibrary> library;
    GetClassObjectFunction* getClassObject = nullptr;
    // Null when the module has no such export; FreeUnusedServers then keeps the module loaded.
    CanUnloadNowFunction* canUnloadNow = nullptr;
};

// Keyed by the registered path; the same module under another path is loaded once by the
// system's loader anyway.
struct TServerTable {
    // Recursive because it is held while module code runs: a DllGetClassObject that activates
    // another class comes back here on the same thread, and a plain mutex would deadlock.
    std::recursive_mutex lock;
    std::map<std::filesystem::path, TLoadedServer> servers;
};

TServerTable& Table() {
    static TServerTable table;
    return table;
}

}  // namespace

HRESULT GetServerClassObject(const std::filesystem::path& modulePath, REFCLSID clsid, REFIID iid,
                             void** ppv) {
    TServerTable& table = Table();
    const std::lock_guard<std::recursive_mutex> guard(table.lock);
    auto found = table.servers.find(modulePath);
    if (found == table.servers.end()) {
        TLoadedServer server;
        server.library = platform::DynamicLibrary::Load(modulePath);
        if (!server.library) return CO_E_DLLNOTFOUND;
        server.getClassObject = server.library->Lookup<GetClassObjectFunction>("DllGetClassObject");
        server.canUnloadNow = server.library->Lookup<CanUnloadNowFunction>("DllCanUnloadNow");
        // Returns before the emplace, so a failed module leaves no entry and the next request
        // tries to load it again.
        if (!server.getClassObject) return CO_E_ERRORINDLL;
        found = table.servers.emplace(modulePath, std::move(server)).first;
    }
    return found->second.getClassObject(clsid, iid, ppv);
}

void FreeUnusedServers() {
    TServerTable& table = Table();
    const std::lock_guard<std::recursive_mutex> guard(table.lock);
    for (auto it = table.servers.begin(); it != table.servers.end();) {
        // Compared with S_OK itself, since S_FALSE, the answer of a module still in use, also
        // passes SUCCEEDED.
        if (it->second.canUnloadNow && it->second.canUnloadNow() == S_OK)
            it = table.servers.erase(it);
        else
            ++it;
    }
}

unsigned LoadedServerCount() {
    TServerTable& table = Table();
    const std::lock_guard<std::recursive_mutex> guard(table.lock);
    return static_cast<unsigned>(table.servers.size());
}

}  // namespace host
