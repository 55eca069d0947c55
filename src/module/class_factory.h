// The class factory of the component's one class.
#pragma once

#include "com/interfaces.h"

class CVideoConverterFactory : public IClassFactory {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid,
                                             void** ppvObject) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) override;

    // The factory lives as long as the module; its count only tracks server locks.
    static CVideoConverterFactory& Instance();
    static long LockCount();
};
