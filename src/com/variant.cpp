#include "com/variant.h"

#include <cstring>

#include "com/bstr.h"
#include "com/record_interface.h"
#include "com/variant_functions.h"

#if !defined(_WIN32)  // Windows has the system's, from oleaut32 (automation_api.h)
void VariantInit(VARIANT* pvarg) {
    if (pvarg) std::memset(pvarg, 0, sizeof(VARIANT));
}
#endif

namespace com {

bool IsKnownVariantType(VARTYPE vt) {
    switch (vt & ~VT_BYREF) {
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
        case VT_BSTR:
        case VT_DISPATCH:
        case VT_UNKNOWN:
        case VT_BOOL:
        case VT_ERROR:
        case VT_DECIMAL:
        case VT_RECORD:
            return true;
        case VT_VARIANT:  // only by reference
            return (vt & VT_BYREF) != 0;
        default:
            return false;
    }
}

}  // namespace com

#if !defined(_WIN32)  // Windows has the system's, from oleaut32 (automation_api.h)
HRESULT VariantClear(VARIANT* pvarg) {
    if (!pvarg) return E_INVALIDARG;
    const VARTYPE vt = pvarg->vt;
    if (!com::IsKnownVariantType(vt)) return DISP_E_BADVARTYPE;
    switch (vt) {
        case VT_BSTR:
            SysFreeString(pvarg->bstrVal);
            break;
        case VT_UNKNOWN:
        case VT_DISPATCH:
            if (pvarg->punkVal) pvarg->punkVal->Release();
            break;
        case VT_RECORD:
            // The record's memory came from its record information (RecordCreate or
            // RecordCreateCopy); RecordDestroy clears the fields and frees it.
            if (IRecordInfo* info = pvarg->brecVal.pRecInfo) {
                if (pvarg->brecVal.pvRecord) info->RecordDestroy(pvarg->brecVal.pvRecord);
                info->Release();
            }
            break;
        default:  // plain values, and references, which own nothing
            break;
    }
    VariantInit(pvarg);
    return S_OK;
}
#endif
