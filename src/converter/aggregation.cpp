// Creation of converter objects, plain or inside an outer object, and the IUnknown of their faces.
#include "converter/aggregation.h"

#include <utility>

#include "com/com_guard.h"
#include "converter/video_converter.h"

HRESULT CVideoConverter::CreateInstance(REFIID iid, void** ppv) {
    return CreateInstance(nullptr, iid, ppv, nullptr);
}

HRESULT CVideoConverter::CreateInstance(IUnknown* outer, REFIID iid, void** ppv,
                                        std::shared_ptr<void> lifetimeToken) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // An aggregated object can only hand its own IUnknown to the outer one.
    if (outer && !(iid == IID_IUnknown)) return CLASS_E_NOAGGREGATION;
    CVideoConverter* object = nullptr;
    HRESULT hr = ComGuard([&] {
        object = new CVideoConverter();
        return S_OK;
    });
    if (FAILED(hr)) return hr;
    object->m_pOuterUnknown = outer;
    object->m_lifetimeToken = std::move(lifetimeToken);
    // Held while FinalConstruct runs, so that nothing it does can end the object early.
    object->InternalAddRef();
    // Short of memory, E_OUTOFMEMORY; the media libraries not bound (AVException), or any other
    // failure, E_FAIL.
    hr = ComGuard([&] {
        object->FinalConstruct();
        return S_OK;
    });
    if (FAILED(hr)) {
        // Not handed out: destroyed without FinalRelease, as a failed construction.
        delete object;
        return hr;
    }
    if (outer) {
        // The hold becomes the outer object's reference to the inner unknown.
        *ppv = static_cast<IUnknown*>(&object->m_innerUnknown);
        return S_OK;
    }
    hr = object->InternalQueryInterface(iid, ppv);
    object->InternalRelease();
    return hr;
}

// ---- the faces' IUnknown ----

HRESULT CVideoConverter::QueryInterface(REFIID iid, void** ppv) {
    if (m_pOuterUnknown) return m_pOuterUnknown->QueryInterface(iid, ppv);
    return InternalQueryInterface(iid, ppv);
}

ULONG CVideoConverter::AddRef() {
    return m_pOuterUnknown ? m_pOuterUnknown->AddRef() : InternalAddRef();
}

ULONG CVideoConverter::Release() {
    return m_pOuterUnknown ? m_pOuterUnknown->Release() : InternalRelease();
}

// ---- the inner unknown ----

HRESULT CInnerUnknown::QueryInterface(REFIID iid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (iid == IID_IUnknown) {
        *ppv = static_cast<IUnknown*>(this);
        m_object.InternalAddRef();
        return S_OK;
    }
    return m_object.InternalQueryInterface(iid, ppv);
}

ULONG CInnerUnknown::AddRef() { return m_object.InternalAddRef(); }

ULONG CInnerUnknown::Release() { return m_object.InternalRelease(); }
