// The system's type-library functions and ITypeLib, declared with our own types (Windows only:
// oleaut32 answers them). The type library is the one compiled from idl/Muravel.idl and held
// as resource TYPELIB 1 by the image that contains this code.
#pragma once

#if defined(_WIN32)

#include "com/automation_api.h"
#include "com/interfaces.h"
#include "com/typeinfo_types.h"
#include "com/types.h"

struct TLIBATTR;
struct IRecordInfo;

enum REGKIND : INT { REGKIND_DEFAULT = 0, REGKIND_REGISTER = 1, REGKIND_NONE = 2 };
enum SYSKIND : INT { SYS_WIN16 = 0, SYS_WIN32 = 1, SYS_MAC = 2, SYS_WIN64 = 3 };

struct ITypeLib : IUnknown {
    virtual UINT STDMETHODCALLTYPE GetTypeInfoCount() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, ITypeInfo** ppTInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfoType(UINT index, TYPEKIND* pTKind) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** ppTinfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLibAttr(TLIBATTR** ppTLibAttr) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTypeComp(ITypeComp** ppTComp) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDocumentation(INT index, BSTR* pBstrName,
                                                       BSTR* pBstrDocString, DWORD* pdwHelpContext,
                                                       BSTR* pBstrHelpFile) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsName(LPOLESTR szNameBuf, ULONG lHashVal, BOOL* pfName) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindName(LPOLESTR szNameBuf, ULONG lHashVal,
                                               ITypeInfo** ppTInfo, MEMBERID* rgMemId,
                                               USHORT* pcFound) = 0;
    virtual void STDMETHODCALLTYPE ReleaseTLibAttr(TLIBATTR* pTLibAttr) = 0;
};

MURAVEL_AUTOMATION_API HRESULT MURAVEL_AUTOMATION_CALL LoadTypeLibEx(LPCOLESTR szFile,
                                                                     REGKIND regkind,
                                                                     ITypeLib** pptlib);
MURAVEL_AUTOMATION_API HRESULT MURAVEL_AUTOMATION_CALL LoadRegTypeLib(REFGUID rguid, WORD wVerMajor,
                                                                      WORD wVerMinor, LCID lcid,
                                                                      ITypeLib** pptlib);
MURAVEL_AUTOMATION_API HRESULT MURAVEL_AUTOMATION_CALL RegisterTypeLib(ITypeLib* ptlib,
                                                                       LPCOLESTR szFullPath,
                                                                       LPCOLESTR szHelpDir);
MURAVEL_AUTOMATION_API HRESULT MURAVEL_AUTOMATION_CALL UnRegisterTypeLib(REFGUID libID,
                                                                         WORD wVerMajor,
                                                                         WORD wVerMinor, LCID lcid,
                                                                         SYSKIND syskind);
MURAVEL_AUTOMATION_API HRESULT MURAVEL_AUTOMATION_CALL
GetRecordInfoFromTypeInfo(ITypeInfo* pTypeInfo, IRecordInfo** ppRecInfo);

namespace com {

// The type library of the image holding this code, loaded once (not registered) and kept for
// the life of the process; null when the image holds none. Not AddRef'd for the caller.
ITypeLib* ImageTypeLibrary();
// The file it was loaded from.
std::u16string ImageTypeLibraryPath();

// The type information of `guid` in that library, AddRef'd for the caller. For a dual
// interface this is its dispatch view (TKIND_DISPATCH), as IDispatch::GetTypeInfo gives it;
// `vtableView` asks for its TKIND_INTERFACE view instead, the one ITypeInfo::Invoke calls
// through the vtable with.
HRESULT GetImageTypeInfo(const GUID& guid, ITypeInfo** info, bool vtableView = false);

}  // namespace com

#endif
