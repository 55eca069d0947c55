// The type information of records and enumerations (their fields and members as variables), and
// of the library's class.

#include <algorithm>

#include "com/com_guard.h"
#include "com/type_info_impl.h"

namespace com::detail {

namespace {

// A VARDESC with the constant its lpvarValue points at; the VARDESC comes first so that
// ReleaseVarDesc finds the block from the address it was given.
struct TVarDescBlock {
    VARDESC desc;
    // Filled for enumeration members, where desc.lpvarValue points here; keeping it in the same
    // allocation makes that pointer live exactly as long as the VARDESC. For a record field it
    // stays zeroed.
    VARIANT value;
};

// Records and enumerations: a list of named variables.
class CDataTypeInfo : public CTypeInfoBase {
  public:
    using CTypeInfoBase::CTypeInfoBase;

    // Accepts what GetVarDesc of this class handed out, since the cast is right for the first
    // member of a TVarDescBlock alone. Null is fine because delete ignores it. The value needs no
    // VariantClear: it holds a VT_I4 or nothing.
    void STDMETHODCALLTYPE ReleaseVarDesc(VARDESC* pVarDesc) override {
        delete reinterpret_cast<TVarDescBlock*>(pVarDesc);
    }

  protected:
    // The exclusive upper bound for VariableName, which indexes the description's array without a
    // check of its own.
    virtual unsigned VariableCount() const = 0;
    virtual const char16_t* VariableName(unsigned index) const = 0;

    // Turns a MEMBERID back into the index NewVarDesc built it from. With three fields, 0x40000002
    // names the last one and 0x40000003 is refused.
    bool MemberDocumentation(MEMBERID memid, const char16_t** name,
                             const char16_t** help) const override {
        // Tested before the subtraction, which would overflow a signed 32-bit value for strongly
        // negative ids.
        if (memid < kFirstVariableId) return false;
        const auto index = static_cast<unsigned>(memid - kFirstVariableId);
        if (index >= VariableCount()) return false;
        *name = VariableName(index);
        *help = nullptr;
        return true;
    }

    // Starts from a zeroed block, so what the callers don't set (flags, schema, parameter flags)
    // reads as zero. The block belongs to the caller until its desc is handed out; from then on
    // ReleaseVarDesc frees it.
    static TVarDescBlock* NewVarDesc(UINT index, VARKIND kind) {
        auto* block = new TVarDescBlock{};
        block->desc.memid = kFirstVariableId + static_cast<MEMBERID>(index);
        block->desc.varkind = kind;
        return block;
    }
};

// Keeps a reference to the record description and copies nothing, so the description must outlive
// this object.
class CRecordTypeInfo final : public CDataTypeInfo {
  public:
    CRecordTypeInfo(const CLibraryInfo& library, const TRecordDesc& record)
        : CDataTypeInfo(library), m_record(record) {}

    HRESULT STDMETHODCALLTYPE GetTypeAttr(TYPEATTR** ppTypeAttr) override {
        if (!ppTypeAttr) return E_INVALIDARG;
        // The allocation can throw and an exception must not cross a COM call, so the work runs
        // inside ComGuard.
        return ComGuard([&] {
            TYPEATTR* attr = NewTypeAttr(TKIND_RECORD, *m_record.guid);
            attr->cbSizeInstance = static_cast<ULONG>(m_record.size);
            // The count is narrowed to 16 bits, so a record may have at most 65535 fields. Clients
            // use it as the bound for GetVarDesc.
            attr->cVars = static_cast<WORD>(m_record.fieldCount);
            WORD alignment = 1;
            // The largest field alignment wins, with VT_R8 counted as 8 and any other type as 4. A
            // VT_I4 and a VT_R8 together give 8, two VT_I4 give 4, and a record without fields
            // keeps 1.
            for (unsigned i = 0; i < m_record.fieldCount; ++i)
                alignment = std::max<WORD>(alignment, m_record.fields[i].type == VT_R8 ? 8 : 4);
            attr->cbAlignment = alignment;
            *ppTypeAttr = attr;
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE GetVarDesc(UINT index, VARDESC** ppVarDesc) override {
        if (!ppVarDesc) return E_INVALIDARG;
        *ppVarDesc = nullptr;
        // The out pointer is already null here, so a client that ignores the error does not hold a
        // stale VARDESC.
        if (index >= m_record.fieldCount) return TYPE_E_ELEMENTNOTFOUND;
        const TFieldDesc& field = m_record.fields[index];
        return ComGuard([&] {
            TVarDescBlock* block = NewVarDesc(index, VAR_PERINSTANCE);
            block->desc.oInst = static_cast<ULONG>(field.offset);
            // A field has no record description to pass, so the type becomes VT_USERDEFINED
            // through its enumeration name or stays the plain automation type.
            block->desc.elemdescVar.tdesc =
                m_library.ValueType(field.type, nullptr, field.enumName);
            *ppVarDesc = &block->desc;
            return S_OK;
        });
    }

  protected:
    const char16_t* TypeName() const override { return m_record.name; }
    const char16_t* TypeHelpString() const override { return m_record.helpString; }
    unsigned VariableCount() const override { return m_record.fieldCount; }
    const char16_t* VariableName(unsigned index) const override {
        return m_record.fields[index].name;
    }

  private:
    const TRecordDesc& m_record;
};

// The library looks enumerations up by name (EnumRef), so this type carries no GUID of its own and
// reports GUID_NULL.
class CEnumTypeInfo final : public CDataTypeInfo {
  public:
    CEnumTypeInfo(const CLibraryInfo& library, const TEnumDesc& desc)
        : CDataTypeInfo(library), m_enum(desc) {}

    HRESULT STDMETHODCALLTYPE GetTypeAttr(TYPEATTR** ppTypeAttr) override {
        if (!ppTypeAttr) return E_INVALIDARG;
        return ComGuard([&] {
            TYPEATTR* attr = NewTypeAttr(TKIND_ENUM, GUID_NULL);
            // Size and alignment match the VT_I4 in which GetVarDesc reports the members.
            attr->cbSizeInstance = 4;
            attr->cVars = static_cast<WORD>(m_enum.memberCount);
            attr->cbAlignment = 4;
            *ppTypeAttr = attr;
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE GetVarDesc(UINT index, VARDESC** ppVarDesc) override {
        if (!ppVarDesc) return E_INVALIDARG;
        *ppVarDesc = nullptr;
        if (index >= m_enum.memberCount) return TYPE_E_ELEMENTNOTFOUND;
        return ComGuard([&] {
            TVarDescBlock* block = NewVarDesc(index, VAR_CONST);
            block->value.vt = VT_I4;
            block->value.lVal = m_enum.members[index].value;
            // Points into the same block, so the client must not free the value separately or use
            // it after ReleaseVarDesc. The pointer shares a union with oInst; VAR_CONST tells the
            // client to read this side.
            block->desc.lpvarValue = &block->value;
            block->desc.elemdescVar.tdesc.vt = VT_I4;
            *ppVarDesc = &block->desc;
            return S_OK;
        });
    }

  protected:
    const char16_t* TypeName() const override { return m_enum.name; }
    const char16_t* TypeHelpString() const override { return nullptr; }
    unsigned VariableCount() const override { return m_enum.memberCount; }
    const char16_t* VariableName(unsigned index) const override {
        return m_enum.members[index].name;
    }

  private:
    const TEnumDesc& m_enum;
};

// Needs no description of its own: the library has one class, and its data is read through
// m_library.
class CClassTypeInfo final : public CTypeInfoBase {
  public:
    using CTypeInfoBase::CTypeInfoBase;

    HRESULT STDMETHODCALLTYPE GetTypeAttr(TYPEATTR** ppTypeAttr) override {
        if (!ppTypeAttr) return E_INVALIDARG;
        return ComGuard([&] {
            TYPEATTR* attr = NewTypeAttr(TKIND_COCLASS, *Desc().clsid);
            attr->cbSizeInstance = sizeof(void*);
            // The bound for the index that GetRefTypeOfImplType and GetImplTypeFlags accept.
            attr->cImplTypes = static_cast<WORD>(Desc().coclassInterfaceCount);
            attr->cbAlignment = alignof(void*);
            attr->wTypeFlags = TYPEFLAG_FCANCREATE;
            *ppTypeAttr = attr;
            return S_OK;
        });
    }

    // Translates a position in the class's own list into a position in the library. If the class's
    // entry 0 is the library's third interface, the answer is 2, which GetRefTypeInfo then
    // resolves.
    HRESULT STDMETHODCALLTYPE GetRefTypeOfImplType(UINT index, HREFTYPE* pRefType) override {
        if (!pRefType) return E_INVALIDARG;
        if (index >= Desc().coclassInterfaceCount) return TYPE_E_ELEMENTNOTFOUND;
        *pRefType = m_library.InterfaceRef(Desc().coclassInterfaces[index].face);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetImplTypeFlags(UINT index, INT* pImplTypeFlags) override {
        if (!pImplTypeFlags) return E_INVALIDARG;
        // The same bound as in GetRefTypeOfImplType, so a client can walk both with one index.
        if (index >= Desc().coclassInterfaceCount) return TYPE_E_ELEMENTNOTFOUND;
        *pImplTypeFlags = Desc().coclassInterfaces[index].isDefault ? IMPLTYPEFLAG_FDEFAULT : 0;
        return S_OK;
    }

  protected:
    const char16_t* TypeName() const override { return Desc().coclassName; }
    const char16_t* TypeHelpString() const override { return Desc().coclassHelpString; }

  private:
    const TLibraryDesc& Desc() const { return m_library.Desc(); }
};

}  // namespace

// The concrete classes are local to this file, so these factories are how the rest of the library
// makes them. The object keeps references to both arguments; passing a temporary would leave them
// dangling.
std::unique_ptr<CTypeInfoBase> MakeRecordTypeInfo(const CLibraryInfo& library,
                                                  const TRecordDesc& record) {
    return std::make_unique<CRecordTypeInfo>(library, record);
}

std::unique_ptr<CTypeInfoBase> MakeEnumTypeInfo(const CLibraryInfo& library,
                                                const TEnumDesc& desc) {
    return std::make_unique<CEnumTypeInfo>(library, desc);
}

std::unique_ptr<CTypeInfoBase> MakeClassTypeInfo(const CLibraryInfo& library) {
    return std::make_unique<CClassTypeInfo>(library);
}

}  // namespace com::detail
