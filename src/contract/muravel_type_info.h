// The Muravel type library's descriptions and type information, for the module and the
// converter's faces: GetTypeInfo, IProvideClassInfo::GetClassInfo and dispatch by IID.
#pragma once

#include "com/contract_desc.h"
#include "com/interfaces.h"
#include "com/muravel_contract.h"

namespace contract {

// The description of the library's interface `iid`; null when it has none.
const com::TInterfaceDesc* FindInterfaceDesc(const IID& iid);

// The type information of the interface `iid`, AddRef'd for the caller; null when the library
// has no such interface.
ITypeInfo* GetTypeInfoOfInterface(const IID& iid);

// The type information of CVideoConverter, AddRef'd for the caller.
ITypeInfo* GetCoclassTypeInfo();

}  // namespace contract
