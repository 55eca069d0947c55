/*
 * Tells which types a VARIANT may hold, by testing the type with its by-reference bit masked off.
 */
#include "com/variant.h"

#include "com/variant_functions.h"

namespace com {

bool IsKnownVariantType(VARTYPE vt) {
    // Only VT_BYREF is masked, so a type with VT_ARRAY set matches no case: VT_ARRAY | VT_I4 gives
    // false.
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
