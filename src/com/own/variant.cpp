// Our own VariantInit and VariantClear; on Windows they are the system's (oleaut32).
#include "com/variant.h"

#include <cstring>

#include "com/bstr.h"
#include "com/record_interface.h"
#include "com/variant_functions.h"

void VariantInit(VARIANT* pvarg) {
    if (pvarg) std::memset(pvarg, 0, sizeof(VARIANT));
}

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
