// ITypeInfo over the plain-data descriptions of a type library (com/contract_desc.h): what a
// generic late-bound client asks of the interfaces, the records, the enumerations and the class.
//
// Shape of the answers:
// - An interface is one TKIND_DISPATCH type with the flags dual, oleautomation and dispatchable.
//   Its functions are the flattened dispatch view: the members of its base interfaces first
//   (root first), then its own; IUnknown's and IDispatch's seven are left out. cImplTypes is 0,
//   cbSizeVft is the size of the whole vtable (its last slot + 1 pointers). Each FUNCDESC is
//   the member's vtable form: funckind FUNC_DISPATCH, callconv CC_STDCALL, oVft the slot's byte
//   offset, elemdescFunc VT_HRESULT, every parameter listed ([out, retval] too, flagged
//   PARAMFLAG_FOUT | PARAMFLAG_FRETVAL), an [out] parameter as VT_PTR to its type, records and
//   enumerations as VT_USERDEFINED whose HREFTYPE GetRefTypeInfo turns into their type.
// - GetIDsOfNames and Invoke are com::GetIDsOfNames and com::InvokeMember with the base
//   interfaces' members included.
// - A record is TKIND_RECORD with one VAR_PERINSTANCE variable per field (oInst the offset); an
//   enumeration TKIND_ENUM with one VAR_CONST variable per member (a VT_I4 value). Their
//   variables have MEMBERIDs 0x40000000 + index, as MIDL gives them.
// - The class is TKIND_COCLASS (TYPEFLAG_FCANCREATE) with its interface entries in order;
//   GetImplTypeFlags gives IMPLTYPEFLAG_FDEFAULT for the default one.
// - GetTypeComp, GetContainingTypeLib, GetDllEntry, AddressOfMember, CreateInstance and GetMops
//   return E_NOTIMPL.
//
// The objects live as long as the process: AddRef and Release count but never free, so a
// pointer handed out stays valid.
#pragma once

#include "com/contract_desc.h"
#include "com/interfaces.h"

namespace com {

// The type information of the interface `iid` of `library`, AddRef'd for the caller;
// TYPE_E_ELEMENTNOTFOUND (and null) when the library has no such interface.
HRESULT GetInterfaceTypeInfo(const TLibraryDesc& library, const IID& iid, ITypeInfo** info);

// The type information of the library's class, AddRef'd for the caller.
HRESULT GetClassTypeInfo(const TLibraryDesc& library, ITypeInfo** info);

// The type information of the record `guid` of `library`, AddRef'd for the caller.
HRESULT GetRecordTypeInfo(const TLibraryDesc& library, const GUID& guid, ITypeInfo** info);

}  // namespace com
