// The parts shared by the type information objects of type_info.h: the common ITypeInfo
// behaviour and the set of types of one library, indexed by HREFTYPE.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "com/contract_desc.h"
#include "com/typeinfo_types.h"

namespace com::detail {

class CLibraryInfo;

// ITypeInfo answers common to every kind of type; each kind overrides what it has.
class CTypeInfoBase : public ITypeInfo {
  public:
    explicit CTypeInfoBase(const CLibraryInfo& library) : m_library(library) {}
    virtual ~CTypeInfoBase() = default;
    CTypeInfoBase(const CTypeInfoBase&) = delete;
    CTypeInfoBase& operator=(const CTypeInfoBase&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE GetTypeComp(ITypeComp** ppTComp) override;
    HRESULT STDMETHODCALLTYPE GetFuncDesc(UINT index, FUNCDESC** ppFuncDesc) override;
    HRESULT STDMETHODCALLTYPE GetVarDesc(UINT index, VARDESC** ppVarDesc) override;
    HRESULT STDMETHODCALLTYPE GetNames(MEMBERID memid, BSTR* rgBstrNames, UINT cMaxNames,
                                       UINT* pcNames) override;
    HRESULT STDMETHODCALLTYPE GetRefTypeOfImplType(UINT index, HREFTYPE* pRefType) override;
    HRESULT STDMETHODCALLTYPE GetImplTypeFlags(UINT index, INT* pImplTypeFlags) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames,
                                            MEMBERID* pMemId) override;
    HRESULT STDMETHODCALLTYPE Invoke(void* pvInstance, MEMBERID memid, WORD wFlags,
                                     DISPPARAMS* pDispParams, VARIANT* pVarResult,
                                     EXCEPINFO* pExcepInfo, UINT* puArgErr) override;
    HRESULT STDMETHODCALLTYPE GetDocumentation(MEMBERID memid, BSTR* pBstrName,
                                               BSTR* pBstrDocString, DWORD* pdwHelpContext,
                                               BSTR* pBstrHelpFile) override;
    HRESULT STDMETHODCALLTYPE GetDllEntry(MEMBERID memid, INVOKEKIND invKind, BSTR* pBstrDllName,
                                          BSTR* pBstrName, WORD* pwOrdinal) override;
    HRESULT STDMETHODCALLTYPE GetRefTypeInfo(HREFTYPE hRefType, ITypeInfo** ppTInfo) override;
    HRESULT STDMETHODCALLTYPE AddressOfMember(MEMBERID memid, INVOKEKIND invKind,
                                              void** ppv) override;
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid,
                                             void** ppvObj) override;
    HRESULT STDMETHODCALLTYPE GetMops(MEMBERID memid, BSTR* pBstrMops) override;
    HRESULT STDMETHODCALLTYPE GetContainingTypeLib(ITypeLib** ppTLib, UINT* pIndex) override;
    void STDMETHODCALLTYPE ReleaseTypeAttr(TYPEATTR* pTypeAttr) override;
    void STDMETHODCALLTYPE ReleaseFuncDesc(FUNCDESC* pFuncDesc) override;
    void STDMETHODCALLTYPE ReleaseVarDesc(VARDESC* pVarDesc) override;

  protected:
    // The type's own name and help string (null when none).
    virtual const char16_t* TypeName() const = 0;
    virtual const char16_t* TypeHelpString() const = 0;
    // The name and help string of one of its members; false when it has no such member.
    virtual bool MemberDocumentation(MEMBERID memid, const char16_t** name,
                                     const char16_t** help) const;
    // A TYPEATTR with the library's version, no constructor or destructor, and the rest zero.
    TYPEATTR* NewTypeAttr(TYPEKIND kind, const GUID& guid) const;

    const CLibraryInfo& m_library;

  private:
    std::atomic<ULONG> m_refs{1};
};

// Every type of one library description, indexed by HREFTYPE: the interfaces, then the
// records, the enumerations and last the class, each in the description's order.
class CLibraryInfo {
  public:
    explicit CLibraryInfo(const TLibraryDesc& desc);

    const TLibraryDesc& Desc() const { return m_desc; }
    CTypeInfoBase* At(HREFTYPE ref) const;
    HREFTYPE InterfaceRef(const TInterfaceDesc* face) const;
    HREFTYPE RecordRef(const TRecordDesc* record) const;
    HREFTYPE EnumRef(const char16_t* name) const;
    HREFTYPE ClassRef() const { return static_cast<HREFTYPE>(m_types.size() - 1); }

    // The type of a value described by a parameter or a field: VT_USERDEFINED for a record or
    // an enumeration, else the automation type itself.
    TYPEDESC ValueType(VARTYPE type, const TRecordDesc* record, const char16_t* enumName) const;

  private:
    const TLibraryDesc& m_desc;
    std::vector<std::unique_ptr<CTypeInfoBase>> m_types;
};

// MEMBERIDs of record fields and enumeration members.
inline constexpr MEMBERID kFirstVariableId = 0x40000000;

std::unique_ptr<CTypeInfoBase> MakeInterfaceTypeInfo(const CLibraryInfo& library,
                                                     const TInterfaceDesc& face);
std::unique_ptr<CTypeInfoBase> MakeRecordTypeInfo(const CLibraryInfo& library,
                                                  const TRecordDesc& record);
std::unique_ptr<CTypeInfoBase> MakeEnumTypeInfo(const CLibraryInfo& library, const TEnumDesc& desc);
std::unique_ptr<CTypeInfoBase> MakeClassTypeInfo(const CLibraryInfo& library);

// A copy of `text` for the caller to own; null for null text.
BSTR AllocText(const char16_t* text);

}  // namespace com::detail
