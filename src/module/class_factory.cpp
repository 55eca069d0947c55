/*
 * Hands out the converter's class factory and ties the references held on it to the module lock.
 * The factory is a static object that Release never deletes; its count only decides when the lock
 * is taken and given back.
 */
#include "module/class_factory.h"

#include <memory>
#include <utility>

#include "com/com_guard.h"
#include "converter/video_converter.h"
#include "module/module_lock.h"

CVideoConverterFactory& CVideoConverterFactory::Instance() {
    static CVideoConverterFactory factory;
    return factory;
}

HRESULT CVideoConverterFactory::QueryInterface(REFIID iid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
        *ppv = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG CVideoConverterFactory::AddRef() {
    const ULONG count = ++m_references;
    // Only the step from 0 to 1 locks, and in Release only the step from 1 to 0 unlocks: three
    // AddRefs and three Releases move the lock once each way.
    if (count == 1) module::LockModule();
    return count;
}

ULONG CVideoConverterFactory::Release() {
    const ULONG count = --m_references;
    if (count == 0) module::UnlockModule();
    return count;
}

HRESULT CVideoConverterFactory::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) {
    if (!ppvObject) return E_POINTER;
    *ppvObject = nullptr;
    if (pUnkOuter && !(riid == IID_IUnknown)) return CLASS_E_NOAGGREGATION;
    return ComGuard([&] {
        auto lock = std::make_shared<module::CModuleLock>();
        return CVideoConverter::CreateInstance(pUnkOuter, riid, ppvObject, std::move(lock));
    });
}

HRESULT CVideoConverterFactory::LockServer(BOOL fLock) {
    // Acts on the module lock directly and leaves m_references alone, so each locking call needs
    // its own unlocking call.
    if (fLock)
        module::LockModule();
    else
        module::UnlockModule();
    return S_OK;
}
