// VARIANT with the Windows layout for the pointer size (16 bytes on 32-bit, 24 on 64-bit).
#pragma once

#include "com/automation_api.h"
#include "com/interfaces.h"
#include "com/types.h"

// A tag is a base type, alone or combined with a flag bit: VT_BYREF | VT_I4 is 0x4003, and masking
// VT_BYREF off gives 3 again. The list is wider than what IsKnownVariantType accepts: VT_ARRAY and
// VT_SAFEARRAY, for example, are refused there.
enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VOID = 24,
    VT_HRESULT = 25,
    VT_PTR = 26,
    VT_SAFEARRAY = 27,
    VT_CARRAY = 28,
    VT_USERDEFINED = 29,
    VT_LPSTR = 30,
    VT_LPWSTR = 31,
    VT_RECORD = 36,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0xFFF,
};

struct IRecordInfo;
struct SAFEARRAY;

// One 64-bit count of ten-thousandths, so 1.5 is stored as int64 15000; `parts` gives its low and
// high halves.
union CY {
    struct {
        ULONG Lo;
        LONG Hi;
    } parts;
    LONGLONG int64;
};

// The magnitude is the 96-bit integer Hi32:Lo64 divided by ten to the power `scale`: Lo64 150 with
// scale 2 is 1.50. Inside a VARIANT, wReserved lies on vt.
struct DECIMAL {
    USHORT wReserved;
    BYTE scale;
    BYTE sign;
    ULONG Hi32;
    ULONGLONG Lo64;
};

// vt tells which union member is valid, so the two must change together. With VT_BYREF the slot
// holds a pointer to the value.
struct VARIANT {
    union {
        struct {
            VARTYPE vt;
            WORD wReserved1;
            WORD wReserved2;
            WORD wReserved3;
            union {
                LONGLONG llVal;
                LONG lVal;
                BYTE bVal;
                SHORT iVal;
                FLOAT fltVal;
                DOUBLE dblVal;
                VARIANT_BOOL boolVal;
                SCODE scode;
                CY cyVal;
                DATE date;
                BSTR bstrVal;
                IUnknown* punkVal;
                IDispatch* pdispVal;
                SAFEARRAY* parray;
                BYTE* pbVal;
                SHORT* piVal;
                LONG* plVal;
                LONGLONG* pllVal;
                FLOAT* pfltVal;
                DOUBLE* pdblVal;
                VARIANT_BOOL* pboolVal;
                SCODE* pscode;
                BSTR* pbstrVal;
                IUnknown** ppunkVal;
                IDispatch** ppdispVal;
                VARIANT* pvarVal;
                void* byref;
                CHAR cVal;
                USHORT uiVal;
                ULONG ulVal;
                ULONGLONG ullVal;
                INT intVal;
                UINT uintVal;
                INT* pintVal;
                UINT* puintVal;
                ULONG* pulVal;
                // These two pointers set the size on 64-bit: 8 + 16 = 24 bytes. On 32-bit they
                // take 8, as a DOUBLE does, which gives 16.
                struct {
                    void* pvRecord;
                    IRecordInfo* pRecInfo;
                } brecVal;
            };
        };
        // Starts at offset 0, unlike the values above, so assigning it overwrites vt; set vt
        // afterwards.
        DECIMAL decVal;
    };
};

static_assert(sizeof(void*) != 8 || sizeof(VARIANT) == 24);
static_assert(sizeof(void*) != 4 || sizeof(VARIANT) == 16);
static_assert(offsetof(VARIANT, dblVal) == 8);

// Sets the variant to VT_EMPTY without looking at what it held.
MURAVEL_AUTOMATION_API void MURAVEL_AUTOMATION_CALL VariantInit(VARIANT* pvarg);
// Releases what the variant owns (a BSTR, an interface, a record) and sets it to VT_EMPTY.
// By-reference variants own nothing. Returns DISP_E_BADVARTYPE for a type it does not know.
MURAVEL_AUTOMATION_API HRESULT MURAVEL_AUTOMATION_CALL VariantClear(VARIANT* pvarg);
