// Descriptions of automation interfaces and records as plain data: what a type library holds
// about them. The component's own descriptions are generated from its IDL; the dispatch engine,
// the type information and the record information all read them.
#pragma once

#include <cstddef>

#include "com/types.h"
#include "com/variant.h"

namespace com {

enum class EMemberKind { kMethod, kPropertyGet, kPropertyPut };

enum class EParamDirection { kIn, kOut, kOutRetval };

struct TRecordDesc;

struct TParamDesc {
    const char16_t* name;
    // The automation type of the value: VT_I2, VT_I4, VT_INT, VT_UI4, VT_R4, VT_R8, VT_BOOL,
    // VT_BSTR, or VT_RECORD (with `record`). Enumerations are VT_I4 with `enumName` set.
    VARTYPE type;
    EParamDirection direction;
    const TRecordDesc* record;  // for VT_RECORD
    const char16_t* enumName;   // the enumeration's name for enum-typed parameters, else null
};

// Calls the member on the interface pointer `face` (the vtable of the member's interface).
// `args` holds one VARIANT per parameter in declaration order: an [in] parameter already of its
// declared type (VT_RECORD: pvRecord points at the record); an [out] parameter is a VARIANT of
// the declared type that the call fills (a BSTR it receives belongs to the caller afterwards).
using TMemberCall = HRESULT (*)(void* face, VARIANT* args);

struct TMemberDesc {
    const char16_t* name;  // the member's name; accessors share the property's name
    DISPID dispid;
    EMemberKind kind;
    unsigned slot;  // vtable slot, counting IUnknown's three and IDispatch's four
    const TParamDesc* params;
    unsigned paramCount;
    TMemberCall call;
    const char16_t* helpString;  // null when none
};

struct TInterfaceDesc {
    const char16_t* name;
    const IID* iid;
    const TInterfaceDesc* base;  // null for interfaces that derive from IDispatch directly
    const char16_t* helpString;  // null when none
    // The members the interface declares itself (not those of `base`), in slot order.
    const TMemberDesc* members;
    unsigned memberCount;
};

struct TFieldDesc {
    const char16_t* name;
    VARTYPE type;  // VT_I4 or VT_R8 (enumerations are VT_I4 with enumName)
    std::size_t offset;
    const char16_t* enumName;
};

struct TRecordDesc {
    const char16_t* name;
    const GUID* guid;
    const char16_t* helpString;
    std::size_t size;
    const TFieldDesc* fields;
    unsigned fieldCount;
};

struct TEnumMember {
    const char16_t* name;
    LONG value;
};

struct TEnumDesc {
    const char16_t* name;
    const TEnumMember* members;
    unsigned memberCount;
};

struct TCoclassEntry {
    const TInterfaceDesc* face;
    bool isDefault;
};

struct TLibraryDesc {
    const char16_t* name;
    const GUID* libid;
    const char16_t* helpString;
    WORD majorVersion;
    WORD minorVersion;
    const char16_t* coclassName;
    const GUID* clsid;
    const char16_t* coclassHelpString;
    const TCoclassEntry* coclassInterfaces;  // in the coclass's order, repeats included
    unsigned coclassInterfaceCount;
    const TInterfaceDesc* const* interfaces;
    unsigned interfaceCount;
    const TRecordDesc* const* records;
    unsigned recordCount;
    const TEnumDesc* const* enums;
    unsigned enumCount;
};

}  // namespace com
