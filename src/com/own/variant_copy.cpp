// Our own VariantCopy and VariantCopyInd; on Windows they are the system's (oleaut32).
#include "com/bstr.h"
#include "com/record_interface.h"
#include "com/variant_functions.h"

namespace {

// Copies the value `src` (not by reference) into the empty `dest`.
HRESULT CopyValue(VARIANT* dest, const VARIANT* src) {
    switch (src->vt) {
        case VT_BSTR:
            dest->vt = VT_BSTR;
            dest->bstrVal = nullptr;
            // A null BSTR is copied as null, not turned into an allocated empty string.
            if (src->bstrVal) {
                // Copying by byte count keeps embedded zero characters and an odd last byte, which
                // a copy up to the terminator would lose.
                dest->bstrVal = SysAllocStringByteLen(reinterpret_cast<const char*>(src->bstrVal),
                                                      SysStringByteLen(src->bstrVal));
                if (!dest->bstrVal) {
                    // Back to VT_EMPTY, so that a failed copy does not look like a valid null
                    // string.
                    VariantInit(dest);
                    return E_OUTOFMEMORY;
                }
            }
            return S_OK;
        case VT_UNKNOWN:
        case VT_DISPATCH:
            *dest = *src;
            // One AddRef serves both types, since IDispatch derives from IUnknown; it balances the
            // Release in VariantClear.
            if (dest->punkVal) dest->punkVal->AddRef();
            return S_OK;
        case VT_RECORD: {
            IRecordInfo* info = src->brecVal.pRecInfo;
            if (!info) return E_INVALIDARG;
            void* copy = nullptr;
            if (src->brecVal.pvRecord) {
                // The one step that can fail comes before the AddRef and before `dest` is touched,
                // so an error leaves `dest` empty and no reference to give back.
                const HRESULT hr = info->RecordCreateCopy(src->brecVal.pvRecord, &copy);
                if (FAILED(hr)) return hr;
            }
            // The copy holds its own reference to the record information, which VariantClear needs
            // to destroy the record and then releases.
            info->AddRef();
            dest->vt = VT_RECORD;
            dest->brecVal.pvRecord = copy;
            dest->brecVal.pRecInfo = info;
            return S_OK;
        }
        default:
            *dest = *src;
            return S_OK;
    }
}

}  // namespace

HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* src) {
    if (!dest || !src) return E_INVALIDARG;
    // Without this, the clear below would free the very value to be copied.
    if (dest == src) return S_OK;
    // The source type is checked before `dest` is cleared, so an unknown one leaves `dest` as it
    // was.
    if (!com::IsKnownVariantType(src->vt)) return DISP_E_BADVARTYPE;
    const HRESULT cleared = VariantClear(dest);
    if (FAILED(cleared)) return cleared;
    // A reference is copied as a reference: `dest` then points at the same storage and owns
    // nothing.
    if (src->vt & VT_BYREF) {
        *dest = *src;
        return S_OK;
    }
    return CopyValue(dest, src);
}

HRESULT VariantCopyInd(VARIANT* dest, const VARIANTARG* src) {
    if (!dest || !src) return E_INVALIDARG;
    if (!com::IsKnownVariantType(src->vt)) return DISP_E_BADVARTYPE;
    if (!(src->vt & VT_BYREF)) return VariantCopy(dest, src);
    VARIANT view;
    // `view` borrows the referenced value and must not be cleared.
    const HRESULT found = com::DereferenceVariant(src, &view);
    if (FAILED(found)) return found;
    // The copy is made before `dest` is cleared: `src` may be `dest`, or refer to it.
    VARIANT copy;
    VariantInit(&copy);
    const HRESULT copied = CopyValue(&copy, &view);
    if (FAILED(copied)) return copied;
    const HRESULT cleared = VariantClear(dest);
    if (FAILED(cleared)) {
        VariantClear(&copy);
        return cleared;
    }
    *dest = copy;
    return S_OK;
}
