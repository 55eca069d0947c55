// The class factory of the component's one class: one object for the module's lifetime.
#pragma once

#include <atomic>

#include "com/interfaces.h"

class CVideoConverterFactory : public IClassFactory {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ppv) override;
    // While a host holds the factory, the module stays locked (it may not unload under it).
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // Creates a plain object, or an aggregated one when `pUnkOuter` is given (then `riid` must be
    // IID_IUnknown, else CLASS_E_NOAGGREGATION). Every object created here locks the module
    // until it is destroyed. A FinalConstruct that fails destroys the object and creation
    // returns E_FAIL (E_OUTOFMEMORY when memory ran out).
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid,
                                             void** ppvObject) override;
    // Adds or removes one module lock.
    HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) override;

    static CVideoConverterFactory& Instance();

  private:
    CVideoConverterFactory() = default;
    std::atomic<ULONG> m_references{0};  // the references hosts hold
};
