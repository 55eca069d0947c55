#include "module/class_factory.h"

#include <atomic>

#include "converter/video_converter.h"

namespace {
std::atomic<long> g_serverLocks{0};
}

CVideoConverterFactory& CVideoConverterFactory::Instance() {
    static CVideoConverterFactory factory;
    return factory;
}

long CVideoConverterFactory::LockCount() { return g_serverLocks.load(); }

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

ULONG CVideoConverterFactory::AddRef() { return 2; }
ULONG CVideoConverterFactory::Release() { return 1; }

HRESULT CVideoConverterFactory::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) {
    if (!ppvObject) return E_POINTER;
    *ppvObject = nullptr;
    if (pUnkOuter) return CLASS_E_NOAGGREGATION;
    return CVideoConverter::CreateInstance(riid, ppvObject);
}

HRESULT CVideoConverterFactory::LockServer(BOOL fLock) {
    if (fLock)
        ++g_serverLocks;
    else
        --g_serverLocks;
    return S_OK;
}
