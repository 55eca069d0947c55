// Late binding over interface descriptions: names to DISPIDs, and Invoke with the argument
// checks and conversions of OLE Automation.
#pragma once

#include "com/contract_desc.h"
#include "com/interfaces.h"

namespace com {

// How an interface's dispatch looks up its members.
struct TDispatchRules {
    // Members of the base interfaces are reachable too (dispatch from the type information);
    // otherwise only the interface's own members (the fixed tables of the derived interfaces).
    bool includeBase = true;
    // Accessor names ("get_Duration", "put_Title") are found besides the property's name.
    bool accessorNames = false;
    // Parameter names are found, each giving its position counted from 0.
    bool parameterNames = false;
};

// GetIDsOfNames: names compared without regard to case; the first name not found gives
// DISP_E_UNKNOWNNAME (its DISPID and those of later names DISPID_UNKNOWN).
HRESULT GetIDsOfNames(const TInterfaceDesc& face, const TDispatchRules& rules, LPOLESTR* names,
                      UINT count, DISPID* dispids);

// Invoke on the interface pointer `object` (whose vtable is `face`'s): more than five arguments
// or a wrong count give DISP_E_BADPARAMCOUNT, a named argument other than the one
// property-put argument DISP_E_NONAMEDARGS, an argument that does not convert to its declared
// type DISP_E_TYPEMISMATCH with its position in `argErr`, an unknown DISPID (or one not
// invocable with `flags`) DISP_E_MEMBERNOTFOUND. A failing member's HRESULT is returned as it is.
HRESULT InvokeMember(const TInterfaceDesc& face, const TDispatchRules& rules, void* object,
                     DISPID dispid, WORD flags, DISPPARAMS* params, VARIANT* result,
                     EXCEPINFO* excepInfo, UINT* argErr);

}  // namespace com
