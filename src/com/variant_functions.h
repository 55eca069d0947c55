// Copying and converting VARIANTs with the rules of OLE Automation.
#pragma once

#include "com/types.h"
#include "com/variant.h"

// VariantChangeType flags.
inline constexpr USHORT VARIANT_NOVALUEPROP = 0x01;
inline constexpr USHORT VARIANT_ALPHABOOL = 0x02;  // VT_BOOL to VT_BSTR gives "True"/"False"
inline constexpr USHORT VARIANT_NOUSEROVERRIDE = 0x04;
inline constexpr USHORT VARIANT_CALENDAR_HIJRI = 0x08;
inline constexpr USHORT VARIANT_LOCALBOOL = 0x10;  // as VARIANT_ALPHABOOL (one language here)

// Frees what `dest` held, then makes it a copy of `src`: strings copied, interfaces AddRef'd,
// records copied through their IRecordInfo (RecordCreateCopy), by-reference variants copied as
// the same reference. Nothing happens when `dest` is `src`. DISP_E_BADVARTYPE for a type that
// cannot be copied (then `dest` is left empty).
MURAVEL_AUTOMATION_API HRESULT MURAVEL_AUTOMATION_CALL VariantCopy(VARIANTARG* dest,
                                                                   const VARIANTARG* src);

// As VariantCopy, but a by-reference `src` gives a copy of the value it refers to (one level;
// VT_BYREF | VT_VARIANT gives a copy of the VARIANT it refers to, E_INVALIDARG when that one is
// by reference too).
MURAVEL_AUTOMATION_API HRESULT MURAVEL_AUTOMATION_CALL VariantCopyInd(VARIANT* dest,
                                                                      const VARIANTARG* src);

// Converts `src` (or, when it is by reference, the value it refers to) to the type `vt` and stores
// the result in `dest`, whose old value is freed; `dest` may be `src`. Converts between VT_EMPTY,
// VT_I2, VT_I4, VT_INT, VT_UI4, VT_R4, VT_R8, VT_BOOL and VT_BSTR; any type converts to itself
// and to VT_EMPTY.
// - Integers: values outside the target's range give DISP_E_OVERFLOW; reals round half to even.
// - VT_BOOL: VARIANT_TRUE is -1 as a number (0xFFFFFFFF as VT_UI4); any non-zero number is true.
//   As text it is "-1"/"0", or "True"/"False" with VARIANT_ALPHABOOL or VARIANT_LOCALBOOL.
// - Text to number: blanks around the number, a sign, a decimal point '.' and an exponent; "abc"
//   or "" give DISP_E_TYPEMISMATCH. Text to VT_BOOL also takes "True" and "False" in any case.
// - Number to text: integers in decimal, reals as the shortest text that reads back the same
//   value (exponent form "1E+20" from 1e15 and below 1e-5).
// - VT_EMPTY is 0, "" or false.
// Other pairs give DISP_E_TYPEMISMATCH; an invalid type DISP_E_BADVARTYPE. On failure `dest` is
// unchanged.
MURAVEL_AUTOMATION_API HRESULT MURAVEL_AUTOMATION_CALL VariantChangeType(VARIANTARG* dest,
                                                                         const VARIANTARG* src,
                                                                         USHORT flags, VARTYPE vt);

namespace com {

// True for the types a VARIANT may hold here, by reference or not (VT_VARIANT only by
// reference); safe arrays are not supported.
bool IsKnownVariantType(VARTYPE vt);

// The value the by-reference `src` refers to, as a VARIANT `view` that borrows it (one level:
// VT_BYREF | VT_VARIANT gives the VARIANT it refers to, E_INVALIDARG when that is by reference
// too or the reference is null). `view` must not be cleared.
HRESULT DereferenceVariant(const VARIANT* src, VARIANT* view);

}  // namespace com
