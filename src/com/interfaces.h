// The COM base interfaces. Vtables have COM's layout: no virtual destructor, IUnknown in slots
// 0-2 and, for dispatch interfaces, IDispatch in slots 3-6.
#pragma once

#include "com/types.h"

#if defined(_WIN32) && !defined(_WIN64)
// On 32-bit Windows the callee pops its arguments under this convention, so a method declared
// without it would unbalance the caller's stack. Where the macro is empty, the platform's default
// convention applies.
#define STDMETHODCALLTYPE __stdcall
#else
#define STDMETHODCALLTYPE
#endif

// Declared, not defined: the signatures below use these types only through pointers, so this
// header need not include their definitions.
struct VARIANT;
using VARIANTARG = VARIANT;
struct TYPEATTR;
struct FUNCDESC;
struct VARDESC;
struct ITypeComp;
struct ITypeLib;
struct ITypeInfo;

// The fixed INT base pins the size of a value passed across the binary interface. The values equal
// the DISPATCH_ flags below bit for bit.
enum INVOKEKIND : INT {
    INVOKE_FUNC = 1,
    INVOKE_PROPERTYGET = 2,
    INVOKE_PROPERTYPUT = 4,
    INVOKE_PROPERTYPUTREF = 8,
};

// Single bits that a caller may combine: 0x3 asks for a method or a property get. InvokeMember
// treats any set containing DISPATCH_PROPERTYPUT as a put alone.
inline constexpr WORD DISPATCH_METHOD = 0x1;
inline constexpr WORD DISPATCH_PROPERTYGET = 0x2;
inline constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
inline constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;
// Written by com::GetIDsOfNames for a name it can't find and for the names after it.
inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_VALUE = 0;
// Labels the new value in a property put; InvokeMember accepts no other named argument.
inline constexpr DISPID DISPID_PROPERTYPUT = -3;

// Arguments are stored last to first: with cArgs = 3 the first parameter is rgvarg[2]. The DISPIDs
// in rgdispidNamedArgs belong to the leading elements of rgvarg, so a put's new value is
// rgvarg[0].
struct DISPPARAMS {
    VARIANTARG* rgvarg;
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};

// Field order and natural alignment fix the layout. With 8-byte pointers, 4 bytes of padding
// follow wReserved, dwHelpContext and scode, which gives 64 bytes; with 4-byte pointers there is
// none, which gives 32.
struct EXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    void* pvReserved;
    HRESULT(STDMETHODCALLTYPE* pfnDeferredFillIn)(EXCEPINFO*);
    SCODE scode;
};

// Two pointers and two 4-byte counts: 24 bytes in a 64-bit build, 16 in a 32-bit one.
static_assert(sizeof(DISPPARAMS) == 2 * sizeof(void*) + 8);
// Each of these two checks passes trivially when the pointer size is not the one it describes.
static_assert(sizeof(void*) != 8 || sizeof(EXCEPINFO) == 64);
static_assert(sizeof(void*) != 4 || sizeof(EXCEPINFO) == 32);

// These identifiers are fixed by COM and clients compare them by value, so none may change.
inline constexpr IID IID_IUnknown = com::Guid("{00000000-0000-0000-C000-000000000046}");
inline constexpr IID IID_IClassFactory = com::Guid("{00000001-0000-0000-C000-000000000046}");
inline constexpr IID IID_IDispatch = com::Guid("{00020400-0000-0000-C000-000000000046}");
inline constexpr IID IID_ITypeInfo = com::Guid("{00020401-0000-0000-C000-000000000046}");
inline constexpr IID IID_ITypeLib = com::Guid("{00020402-0000-0000-C000-000000000046}");
inline constexpr IID IID_IRecordInfo = com::Guid("{0000002F-0000-0000-C000-000000000046}");
inline constexpr IID IID_IProvideClassInfo = com::Guid("{B196B283-BAB4-101A-B69C-00AA00341D07}");

// Declaration order is slot order here and in the derived interfaces: inserting, moving or
// removing a method would make existing clients call the wrong slot. Objects end through Release,
// never through delete on an interface pointer.
struct IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;
};

struct IDispatch : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames,
                                                    LCID lcid, DISPID* rgDispId) = 0;
    // The last three pointers are optional for the caller; InvokeMember tests the result and
    // argument-error pointers before writing through them.
    virtual HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid,
                                             WORD wFlags, DISPPARAMS* pDispParams,
                                             VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                                             UINT* puArgErr) = 0;
};

struct IClassFactory : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid,
                                                     void** ppvObject) = 0;
    virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) = 0;
};

struct IProvideClassInfo : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** ppTI) = 0;
};

// Derives from IUnknown, not IDispatch, so its own methods start at slot 3 and its Invoke sits in
// slot 11, not 6. The methods run through slot 21.
struct ITypeInfo : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetTypeAttr(TYPEATTR** ppTypeAttr) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTypeComp(ITypeComp** ppTComp) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFuncDesc(UINT index, FUNCDESC** ppFuncDesc) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVarDesc(UINT index, VARDESC** ppVarDesc) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNames(MEMBERID memid, BSTR* rgBstrNames, UINT cMaxNames,
                                               UINT* pcNames) = 0;
    // The handle returned has meaning only to this type information; GetRefTypeInfo turns it into
    // an ITypeInfo.
    virtual HRESULT STDMETHODCALLTYPE GetRefTypeOfImplType(UINT index, HREFTYPE* pRefType) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetImplTypeFlags(UINT index, INT* pImplTypeFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames,
                                                    MEMBERID* pMemId) = 0;
    // Unlike IDispatch::Invoke, takes the target object explicitly, because the type information
    // describes an interface and is not an instance of it.
    virtual HRESULT STDMETHODCALLTYPE Invoke(void* pvInstance, MEMBERID memid, WORD wFlags,
                                             DISPPARAMS* pDispParams, VARIANT* pVarResult,
                                             EXCEPINFO* pExcepInfo, UINT* puArgErr) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDocumentation(MEMBERID memid, BSTR* pBstrName,
                                                       BSTR* pBstrDocString, DWORD* pdwHelpContext,
                                                       BSTR* pBstrHelpFile) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDllEntry(MEMBERID memid, INVOKEKIND invKind,
                                                  BSTR* pBstrDllName, BSTR* pBstrName,
                                                  WORD* pwOrdinal) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRefTypeInfo(HREFTYPE hRefType, ITypeInfo** ppTInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddressOfMember(MEMBERID memid, INVOKEKIND invKind,
                                                      void** ppv) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid,
                                                     void** ppvObj) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMops(MEMBERID memid, BSTR* pBstrMops) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetContainingTypeLib(ITypeLib** ppTLib, UINT* pIndex) = 0;
    // Descriptors from GetTypeAttr, GetFuncDesc and GetVarDesc go back through the matching
    // release method of the same ITypeInfo, since only it knows how they were allocated.
    virtual void STDMETHODCALLTYPE ReleaseTypeAttr(TYPEATTR* pTypeAttr) = 0;
    virtual void STDMETHODCALLTYPE ReleaseFuncDesc(FUNCDESC* pFuncDesc) = 0;
    virtual void STDMETHODCALLTYPE ReleaseVarDesc(VARDESC* pVarDesc) = 0;
};
