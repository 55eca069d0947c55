// The module's exported COM server entry points.
#include "module/exports.h"

#include "com/com_guard.h"
#include "module/class_factory.h"
#include "module/module_lock.h"
#include "module/registration.h"
#include "muravel/guids.h"
#include "platform/module_path.h"
#include "platform/registry.h"

extern "C" {

MURAVEL_EXPORT HRESULT STDMETHODCALLTYPE DllGetClassObject(REFCLSID rclsid, REFIID riid,
                                                           void** ppv) {
    // The out pointer is cleared before the class is compared, so a request for an unknown class
    // still gets null back. On success the reference comes from the factory's QueryInterface,
    // whose AddRef locks the module if it is the first.
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!(rclsid == CLSID_CVideoConverter)) return CLASS_E_CLASSNOTAVAILABLE;
    return ComGuard([&] { return CVideoConverterFactory::Instance().QueryInterface(riid, ppv); });
}

MURAVEL_EXPORT HRESULT STDMETHODCALLTYPE DllCanUnloadNow() {
    // A held factory or an unmatched LockServer call keeps the count above zero and the answer
    // S_FALSE.
    return module::ModuleLockCount() == 0 ? S_OK : S_FALSE;
}

MURAVEL_EXPORT HRESULT STDMETHODCALLTYPE DllRegisterServer() {
    // Opening the registry and finding the module path happen inside the guard too, so that they
    // are covered like the registration itself.
    return ComGuard([] {
        platform::Registry registry = platform::Registry::Default();
        return module::RegisterServer(registry, platform::ModuleFilePath());
    });
}

MURAVEL_EXPORT HRESULT STDMETHODCALLTYPE DllUnregisterServer() {
    return ComGuard([] {
        platform::Registry registry = platform::Registry::Default();
        return module::UnregisterServer(registry, platform::ModuleFilePath());
    });
}

}  // extern "C"
