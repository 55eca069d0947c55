/*
 * Builds an in-memory set of ITypeInfo objects from a static library description and hands them
 * out by GUID or as the class. The base class supplies the shared behaviour: reference counting,
 * documentation, links between types, and "not found" or "not implemented" answers for the rest. A
 * type is referred to by its position in the library's list, so the order in which the list is
 * filled and the arithmetic that computes references must agree. Sets are cached per description
 * under a lock, and callers receive counted pointers to objects the cache keeps.
 */
#include "com/type_info.h"

#include <map>
#include <mutex>
#include <string_view>

#include "com/bstr.h"
#include "com/com_guard.h"
#include "com/type_info_impl.h"

namespace com {

namespace detail {

// Null means either no text or no memory; GetDocumentation tests the text first to tell the two
// apart.
BSTR AllocText(const char16_t* text) { return text ? SysAllocString(text) : nullptr; }

// ---- CTypeInfoBase ----

HRESULT CTypeInfoBase::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ITypeInfo) {
        *ppv = static_cast<ITypeInfo*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG CTypeInfoBase::AddRef() { return ++m_refs; }

// The object belongs to its library's set for the life of the process.
ULONG CTypeInfoBase::Release() {
    ULONG current = m_refs.load();
    // Lowers the count only while it is above 1, so a surplus Release has no effect: 3 becomes 2,
    // but 1 stays 1. A failed exchange reloads the current count, and the test is made again.
    while (current > 1 && !m_refs.compare_exchange_weak(current, current - 1)) {
    }
    return current > 1 ? current - 1 : 1;
}

HRESULT CTypeInfoBase::GetTypeComp(ITypeComp** ppTComp) {
    if (ppTComp) *ppTComp = nullptr;
    return E_NOTIMPL;
}

HRESULT CTypeInfoBase::GetFuncDesc(UINT, FUNCDESC** ppFuncDesc) {
    if (!ppFuncDesc) return E_INVALIDARG;
    *ppFuncDesc = nullptr;
    // The base has no functions to describe, so every index is out of range. GetVarDesc does the
    // same for variables.
    return TYPE_E_ELEMENTNOTFOUND;
}

HRESULT CTypeInfoBase::GetVarDesc(UINT, VARDESC** ppVarDesc) {
    if (!ppVarDesc) return E_INVALIDARG;
    *ppVarDesc = nullptr;
    return TYPE_E_ELEMENTNOTFOUND;
}

HRESULT CTypeInfoBase::GetNames(MEMBERID memid, BSTR* rgBstrNames, UINT cMaxNames, UINT* pcNames) {
    if (!rgBstrNames || !pcNames) return E_INVALIDARG;
    *pcNames = 0;
    const char16_t* name = nullptr;
    const char16_t* help = nullptr;
    return ComGuard([&]() -> HRESULT {
        if (!MemberDocumentation(memid, &name, &help)) return TYPE_E_ELEMENTNOTFOUND;
        // An unknown member is an error even when there is no room for names; a known one then
        // succeeds with a count of 0.
        if (cMaxNames == 0) return S_OK;
        rgBstrNames[0] = AllocText(name);
        if (!rgBstrNames[0]) return E_OUTOFMEMORY;
        *pcNames = 1;
        return S_OK;
    });
}

HRESULT CTypeInfoBase::GetRefTypeOfImplType(UINT, HREFTYPE* pRefType) {
    if (!pRefType) return E_INVALIDARG;
    return TYPE_E_ELEMENTNOTFOUND;
}

HRESULT CTypeInfoBase::GetImplTypeFlags(UINT, INT* pImplTypeFlags) {
    if (!pImplTypeFlags) return E_INVALIDARG;
    return TYPE_E_ELEMENTNOTFOUND;
}

HRESULT CTypeInfoBase::GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId) {
    if (!rgszNames || !pMemId) return E_INVALIDARG;
    // Every id is set, so a caller that ignores the error does not read stale numbers.
    for (UINT i = 0; i < cNames; ++i) pMemId[i] = MEMBERID_NIL;
    return DISP_E_UNKNOWNNAME;
}

HRESULT CTypeInfoBase::Invoke(void*, MEMBERID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
    return DISP_E_MEMBERNOTFOUND;
}

bool CTypeInfoBase::MemberDocumentation(MEMBERID, const char16_t**, const char16_t**) const {
    return false;
}

HRESULT CTypeInfoBase::GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString,
                                        DWORD* pdwHelpContext, BSTR* pBstrHelpFile) {
    return ComGuard([&]() -> HRESULT {
        const char16_t* name = nullptr;
        const char16_t* help = nullptr;
        // MEMBERID_NIL asks about the type itself instead of one of its members.
        if (memid == MEMBERID_NIL) {
            name = TypeName();
            help = TypeHelpString();
        } else if (!MemberDocumentation(memid, &name, &help)) {
            return TYPE_E_ELEMENTNOTFOUND;
        }
        BSTR nameCopy = nullptr;
        BSTR helpCopy = nullptr;
        // Copies only the texts that are both wanted and present. The caller's pointers are
        // written after both copies succeed, so a failure changes none of them; if the help text
        // fails, the name already copied is freed.
        if ((pBstrName && name && !(nameCopy = AllocText(name))) ||
            (pBstrDocString && help && !(helpCopy = AllocText(help)))) {
            SysFreeString(nameCopy);
            return E_OUTOFMEMORY;
        }
        if (pBstrName) *pBstrName = nameCopy;
        if (pBstrDocString) *pBstrDocString = helpCopy;
        if (pdwHelpContext) *pdwHelpContext = 0;
        if (pBstrHelpFile) *pBstrHelpFile = nullptr;
        return S_OK;
    });
}

HRESULT CTypeInfoBase::GetDllEntry(MEMBERID, INVOKEKIND, BSTR*, BSTR*, WORD*) { return E_NOTIMPL; }

HRESULT CTypeInfoBase::GetRefTypeInfo(HREFTYPE hRefType, ITypeInfo** ppTInfo) {
    if (!ppTInfo) return E_INVALIDARG;
    *ppTInfo = m_library.At(hRefType);
    if (!*ppTInfo) return TYPE_E_ELEMENTNOTFOUND;
    (*ppTInfo)->AddRef();
    return S_OK;
}

HRESULT CTypeInfoBase::AddressOfMember(MEMBERID, INVOKEKIND, void** ppv) {
    if (ppv) *ppv = nullptr;
    return E_NOTIMPL;
}

HRESULT CTypeInfoBase::CreateInstance(IUnknown*, REFIID, void** ppvObj) {
    if (ppvObj) *ppvObj = nullptr;
    return E_NOTIMPL;
}

HRESULT CTypeInfoBase::GetMops(MEMBERID, BSTR* pBstrMops) {
    if (pBstrMops) *pBstrMops = nullptr;
    return E_NOTIMPL;
}

HRESULT CTypeInfoBase::GetContainingTypeLib(ITypeLib** ppTLib, UINT* pIndex) {
    if (ppTLib) *ppTLib = nullptr;
    if (pIndex) *pIndex = 0;
    return E_NOTIMPL;
}

// Pairs with the new in NewTypeAttr, so only attributes made there may be passed.
void CTypeInfoBase::ReleaseTypeAttr(TYPEATTR* pTypeAttr) { delete pTypeAttr; }

// The base hands out no FUNCDESC or VARDESC, so these two have nothing to free.
void CTypeInfoBase::ReleaseFuncDesc(FUNCDESC*) {}

void CTypeInfoBase::ReleaseVarDesc(VARDESC*) {}

TYPEATTR* CTypeInfoBase::NewTypeAttr(TYPEKIND kind, const GUID& guid) const {
    // The braces zero every field not set below. The two member ids need MEMBERID_NIL because 0 is
    // a valid member id.
    auto* attr = new TYPEATTR{};
    attr->guid = guid;
    attr->memidConstructor = MEMBERID_NIL;
    attr->memidDestructor = MEMBERID_NIL;
    attr->typekind = kind;
    attr->wMajorVerNum = m_library.Desc().majorVersion;
    attr->wMinorVerNum = m_library.Desc().minorVersion;
    attr->tdescAlias.vt = VT_EMPTY;
    return attr;
}

// ---- CLibraryInfo ----

CLibraryInfo::CLibraryInfo(const TLibraryDesc& desc) : m_desc(desc) {
    // The order fixes each type's reference: interfaces, records, enums, then the class. With 3
    // interfaces, 2 records and 4 enums, the records are 3 and 4, the enums 5 to 8 and the class
    // 9. The reference functions below work from the description alone, so they already answer
    // while this list is being filled; At does not yet know the later types.
    for (unsigned i = 0; i < desc.interfaceCount; ++i)
        m_types.push_back(MakeInterfaceTypeInfo(*this, *desc.interfaces[i]));
    for (unsigned i = 0; i < desc.recordCount; ++i)
        m_types.push_back(MakeRecordTypeInfo(*this, *desc.records[i]));
    for (unsigned i = 0; i < desc.enumCount; ++i)
        m_types.push_back(MakeEnumTypeInfo(*this, *desc.enums[i]));
    m_types.push_back(MakeClassTypeInfo(*this));
}

CTypeInfoBase* CLibraryInfo::At(HREFTYPE ref) const {
    return ref < m_types.size() ? m_types[ref].get() : nullptr;
}

HREFTYPE CLibraryInfo::InterfaceRef(const TInterfaceDesc* face) const {
    // Matches by address: an equal description stored elsewhere is not found and gives the
    // all-ones reference.
    for (unsigned i = 0; i < m_desc.interfaceCount; ++i)
        if (m_desc.interfaces[i] == face) return i;
    return ~HREFTYPE{0};
}

HREFTYPE CLibraryInfo::RecordRef(const TRecordDesc* record) const {
    for (unsigned i = 0; i < m_desc.recordCount; ++i)
        if (m_desc.records[i] == record) return m_desc.interfaceCount + i;
    return ~HREFTYPE{0};
}

HREFTYPE CLibraryInfo::EnumRef(const char16_t* name) const {
    // Enums are matched by the text of their name, case included, not by address.
    for (unsigned i = 0; i < m_desc.enumCount; ++i)
        if (std::u16string_view(m_desc.enums[i]->name) == name)
            return m_desc.interfaceCount + m_desc.recordCount + i;
    return ~HREFTYPE{0};
}

TYPEDESC CLibraryInfo::ValueType(VARTYPE type, const TRecordDesc* record,
                                 const char16_t* enumName) const {
    TYPEDESC desc{};
    // A record takes precedence over an enum name. For an enum the passed type is dropped in
    // favour of the reference, and a VT_RECORD with neither stays a plain VT_RECORD.
    if (type == VT_RECORD && record) {
        desc.vt = VT_USERDEFINED;
        desc.hreftype = RecordRef(record);
    } else if (enumName) {
        desc.vt = VT_USERDEFINED;
        desc.hreftype = EnumRef(enumName);
    } else {
        desc.vt = type;
    }
    return desc;
}

namespace {

// One set of type information per library description, built on first use and kept for the
// process (never freed, so that pointers handed out outlive static destruction).
const CLibraryInfo& LibraryInfo(const TLibraryDesc& desc) {
    static std::mutex lock;
    static auto* libraries = new std::map<const TLibraryDesc*, std::unique_ptr<CLibraryInfo>>;
    // Held during the build too, so two threads cannot build the same set twice. Building must
    // therefore not call back into this function, as the mutex is not recursive.
    std::lock_guard guard(lock);
    auto& entry = (*libraries)[&desc];
    // If the build throws, the entry stays null and a later call tries again.
    if (!entry) entry = std::make_unique<CLibraryInfo>(desc);
    return *entry;
}

HRESULT HandOut(CTypeInfoBase* type, ITypeInfo** info) {
    *info = type;
    if (!type) return TYPE_E_ELEMENTNOTFOUND;
    // This reference is the caller's; the object itself stays owned by the library's set.
    type->AddRef();
    return S_OK;
}

}  // namespace

}  // namespace detail

// The library's type information is built on first use, so each of these may fail for memory.

HRESULT GetInterfaceTypeInfo(const TLibraryDesc& library, const IID& iid, ITypeInfo** info) {
    if (!info) return E_POINTER;
    *info = nullptr;
    return ComGuard([&]() -> HRESULT {
        const detail::CLibraryInfo& types = detail::LibraryInfo(library);
        // The index serves directly as the reference because interfaces come first in the set.
        for (unsigned i = 0; i < library.interfaceCount; ++i)
            if (*library.interfaces[i]->iid == iid) return detail::HandOut(types.At(i), info);
        return TYPE_E_ELEMENTNOTFOUND;
    });
}

HRESULT GetClassTypeInfo(const TLibraryDesc& library, ITypeInfo** info) {
    if (!info) return E_POINTER;
    *info = nullptr;
    return ComGuard([&] {
        const detail::CLibraryInfo& types = detail::LibraryInfo(library);
        return detail::HandOut(types.At(types.ClassRef()), info);
    });
}

HRESULT GetRecordTypeInfo(const TLibraryDesc& library, const GUID& guid, ITypeInfo** info) {
    if (!info) return E_POINTER;
    *info = nullptr;
    return ComGuard([&]() -> HRESULT {
        const detail::CLibraryInfo& types = detail::LibraryInfo(library);
        // The position among the records is not yet a reference; RecordRef adds the interfaces
        // that come before them.
        for (unsigned i = 0; i < library.recordCount; ++i)
            if (*library.records[i]->guid == guid)
                return detail::HandOut(types.At(types.RecordRef(library.records[i])), info);
        return TYPE_E_ELEMENTNOTFOUND;
    });
}

}  // namespace com
