#include "com/variant.h"

#include <cstring>

#include "com/bstr.h"

void VariantInit(VARIANT* pvarg) {
    if (pvarg) std::memset(pvarg, 0, sizeof(VARIANT));
}

HRESULT VariantClear(VARIANT* pvarg) {
    if (!pvarg) return E_INVALIDARG;
    const VARTYPE vt = pvarg->vt;
    if (!(vt & VT_BYREF)) {
        switch (vt & VT_TYPEMASK) {
            case VT_BSTR:
                SysFreeString(pvarg->bstrVal);
                break;
            case VT_UNKNOWN:
            case VT_DISPATCH:
                if (pvarg->punkVal) pvarg->punkVal->Release();
                break;
            case VT_RECORD:
                // Records arrive with the record-info support of the dispatch layer.
                return DISP_E_BADVARTYPE;
            case VT_EMPTY:
            case VT_NULL:
            case VT_I1:
            case VT_I2:
            case VT_I4:
            case VT_I8:
            case VT_UI1:
            case VT_UI2:
            case VT_UI4:
            case VT_UI8:
            case VT_INT:
            case VT_UINT:
            case VT_R4:
            case VT_R8:
            case VT_CY:
            case VT_DATE:
            case VT_BOOL:
            case VT_ERROR:
            case VT_DECIMAL:
            case VT_HRESULT:
                break;
            default:
                return DISP_E_BADVARTYPE;
        }
    }
    VariantInit(pvarg);
    return S_OK;
}
