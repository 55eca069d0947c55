/*
 * Reads one level through a by-reference VARIANT and puts the value found into a second one. The
 * type without VT_BYREF picks the union member to read. Strings, interfaces and records come over
 * as bare pointers, with no copy and no AddRef, so the view is good only while the source's value
 * lives.
 */
#include "com/variant_functions.h"

namespace com {

HRESULT DereferenceVariant(const VARIANT* src, VARIANT* view) {
    VariantInit(view);
    const VARTYPE type = src->vt & ~VT_BYREF;
    // The typed pointers of the union share storage with byref, so this one test serves the cases
    // below. It comes before the type check: a null pointer gives E_INVALIDARG even with an
    // unsupported type.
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
            view->decVal = value;
            // Set after the copy, because a DECIMAL's reserved first word shares storage with vt
            // in the OLE layout.
            view->vt = VT_DECIMAL;  // the value overlays vt's neighbours, not vt itself
            break;
        }
        case VT_RECORD:
            // A record is held by pointer in both forms, so the data pointer and its IRecordInfo
            // are taken as they are.
            view->brecVal = src->brecVal;
            break;
        case VT_VARIANT:
            // The assignment below replaces the whole view, vt included, so a by-reference inner
            // VARIANT has to be refused first.
            if (src->pvarVal->vt & VT_BYREF) return E_INVALIDARG;
            *view = *src->pvarVal;
            break;
        default:
            return DISP_E_BADVARTYPE;
    }
    return S_OK;
}

}  // namespace com
