/*
 * Finds Muravel interface descriptions by IID and fetches type information through the com
 * functions, reducing a failed HRESULT to a null pointer.
 */
#include "contract/muravel_type_info.h"

#include "com/type_info.h"

namespace contract {

const com::TInterfaceDesc* FindInterfaceDesc(const IID& iid) {
    // Compares the IIDs one by one, so the table needs no order.
    for (unsigned i = 0; i < kMuravelLibrary.interfaceCount; ++i)
        if (*kMuravelLibrary.interfaces[i]->iid == iid) return kMuravelLibrary.interfaces[i];
    return nullptr;
}

ITypeInfo* GetTypeInfoOfInterface(const IID& iid) {
    ITypeInfo* info = nullptr;
    return SUCCEEDED(com::GetInterfaceTypeInfo(kMuravelLibrary, iid, &info)) ? info : nullptr;
}

ITypeInfo* GetCoclassTypeInfo() {
    ITypeInfo* info = nullptr;
    return SUCCEEDED(com::GetClassTypeInfo(kMuravelLibrary, &info)) ? info : nullptr;
}

}  // namespace contract
