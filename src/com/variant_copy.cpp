/*
 * Copies VARIANTs outside Windows and, on every platform, reads the value behind a by-reference
 * one. CopyValue makes an owning copy in an empty VARIANT. VariantCopy clears the destination and
 * then calls it, while VariantCopyInd has DereferenceVariant make a borrowed view, copies from
 * that and only then clears the destination. The difference between the two kinds of result
 * matters throughout: a copy has to be cleared by its holder, a view must not be.
 */
#include "com/bstr.h"
#include "com/record_interface.h"
#include "com/variant_functions.h"

#if !defined(_WIN32)  // Windows has the system's, from oleaut32 (automation_api.h)
namespace {

// Copies the value `src` (not by reference) into the empty `dest`.
HRESULT CopyValue(VARIANT* dest, const VARIANT* src) {
    switch (src->vt) {
        case VT_BSTR:
            dest->vt = VT_BSTR;
            dest->bstrVal = nullptr;
            if (src->bstrVal) {
                // Copied by byte length, not up to a terminator, so embedded nulls and an odd last
                // byte survive. A null string skips this and stays null.
                dest->bstrVal = SysAllocStringByteLen(reinterpret_cast<const char*>(src->bstrVal),
                                                      SysStringByteLen(src->bstrVal));
                if (!dest->bstrVal) {
                    VariantInit(dest);
                    return E_OUTOFMEMORY;
                }
            }
            return S_OK;
        case VT_UNKNOWN:
        case VT_DISPATCH:
            *dest = *src;
            // Serves VT_DISPATCH too: pdispVal overlays punkVal, and IDispatch derives from
            // IUnknown.
            if (dest->punkVal) dest->punkVal->AddRef();
            return S_OK;
        case VT_RECORD: {
            IRecordInfo* info = src->brecVal.pRecInfo;
            if (!info) return E_INVALIDARG;
            void* copy = nullptr;
            if (src->brecVal.pvRecord) {
                // Done before the AddRef, so a failure here leaves nothing to undo and `dest`
                // still empty.
                const HRESULT hr = info->RecordCreateCopy(src->brecVal.pvRecord, &copy);
                if (FAILED(hr)) return hr;
            }
            // The copy holds its own reference to the record information, which VariantClear
            // releases even when the record pointer is null.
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
#endif

namespace com {

HRESULT DereferenceVariant(const VARIANT* src, VARIANT* view) {
    // `view` is reset before `src` is read, so the two must be different VARIANTs.
    VariantInit(view);
    const VARTYPE type = src->vt & ~VT_BYREF;
    // byref shares its place with the typed pointers and with pvRecord, so this one test covers
    // them all.
    if (!src->byref) return E_INVALIDARG;
    view->vt = type;
    switch (type) {
        case VT_I1:
            view->cVal = *static_cast<const CHAR*>(src->byref);
            break;
        case VT_UI1:
            view->bVal = *src->pbVal;
            break;
        case VT_I2:
            view->iVal = *src->piVal;
            break;
        case VT_UI2:
            view->uiVal = *static_cast<const USHORT*>(src->byref);
            break;
        case VT_I4:
            view->lVal = *src->plVal;
            break;
        case VT_UI4:
            view->ulVal = *src->pulVal;
            break;
        case VT_INT:
            view->intVal = *src->pintVal;
            break;
        case VT_UINT:
            view->uintVal = *src->puintVal;
            break;
        case VT_I8:
            view->llVal = *src->pllVal;
            break;
        case VT_UI8:
            view->ullVal = *static_cast<const ULONGLONG*>(src->byref);
            break;
        case VT_R4:
            view->fltVal = *src->pfltVal;
            break;
        case VT_R8:
            view->dblVal = *src->pdblVal;
            break;
        case VT_CY:
            view->cyVal = *static_cast<const CY*>(src->byref);
            break;
        case VT_DATE:
            view->date = *static_cast<const DATE*>(src->byref);
            break;
        case VT_BSTR:
            // Only the pointer is taken, as with the interfaces below, without a copy or an
            // AddRef; clearing the view would free the owner's value.
            view->bstrVal = *src->pbstrVal;
            break;
        case VT_UNKNOWN:
            view->punkVal = *src->ppunkVal;
            break;
        case VT_DISPATCH:
            view->pdispVal = *src->ppdispVal;
            break;
        case VT_BOOL:
            view->boolVal = *src->pboolVal;
            break;
        case VT_ERROR:
            view->scode = *src->pscode;
            break;
        case VT_DECIMAL: {
            const DECIMAL value = *static_cast<const DECIMAL*>(src->byref);
            // wReserved lands on vt in this assignment, so vt has to be set after it, not before.
            view->decVal = value;
            view->vt = VT_DECIMAL;  // the value overlays vt's neighbours, not vt itself
            break;
        }
        case VT_RECORD:
            // A by-reference record keeps both its pointers in the VARIANT itself, so there is no
            // further pointer to follow.
            view->brecVal = src->brecVal;
            break;
        case VT_VARIANT:
            // Refusing a second reference also stops a VARIANT that refers to itself.
            if (src->pvarVal->vt & VT_BYREF) return E_INVALIDARG;
            *view = *src->pvarVal;
            break;
        default:
            return DISP_E_BADVARTYPE;
    }
    return S_OK;
}

}  // namespace com

#if !defined(_WIN32)  // Windows has the system's, from oleaut32 (automation_api.h)
HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* src) {
    if (!dest || !src) return E_INVALIDARG;
    // Without this, the clear below would free the very value to be copied.
    if (dest == src) return S_OK;
    // Checked before the clear, so a refused type leaves `dest` as it was.
    if (!com::IsKnownVariantType(src->vt)) return DISP_E_BADVARTYPE;
    const HRESULT cleared = VariantClear(dest);
    if (FAILED(cleared)) return cleared;
    // Only the reference is copied, so the value it points to must outlive `dest` as well.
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
#endif
