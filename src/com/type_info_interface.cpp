// The type information of a dual interface: its flattened dispatch view (base members first).

#include <algorithm>
#include <memory>
#include <string_view>

#include "com/bstr.h"
#include "com/com_guard.h"
#include "com/dispatch.h"
#include "com/type_info_impl.h"

namespace com::detail {

namespace {

// A FUNCDESC with the storage its pointers point into; the FUNCDESC comes first so that
// ReleaseFuncDesc finds the block from the address it was given.
struct TFuncDescBlock {
    FUNCDESC desc;
    // One element per parameter, null when there are none. desc.lprgelemdescParam holds the same
    // address, but the array is freed through this pointer.
    ELEMDESC* params;
    TYPEDESC* pointees;  // what the VT_PTR parameters point at
};

// The switch has no default, so a compiler can warn when a new kind is added without a case.
// Methods leave it by break and share the final return.
INVOKEKIND InvokeKind(EMemberKind kind) {
    switch (kind) {
        case EMemberKind::kPropertyGet:
            return INVOKE_PROPERTYGET;
        case EMemberKind::kPropertyPut:
            return INVOKE_PROPERTYPUT;
        case EMemberKind::kMethod:
            break;
    }
    return INVOKE_FUNC;
}

// A return value is an [out] parameter too, so it carries both bits: 0x2 | 0x8 = 0xA.
USHORT ParamFlags(EParamDirection direction) {
    switch (direction) {
        case EParamDirection::kIn:
            return PARAMFLAG_FIN;
        case EParamDirection::kOut:
            return PARAMFLAG_FOUT;
        case EParamDirection::kOutRetval:
            return PARAMFLAG_FOUT | PARAMFLAG_FRETVAL;
    }
    return PARAMFLAG_NONE;
}

// The flattened member list is built once in the constructor and not changed afterwards. Its order
// defines the indexes of GetFuncDesc, and its size is the cFuncs a client loops over.
class CInterfaceTypeInfo final : public CTypeInfoBase {
  public:
    CInterfaceTypeInfo(const CLibraryInfo& library, const TInterfaceDesc& face)
        : CTypeInfoBase(library), m_face(face) {
        AddMembers(face);
    }

    HRESULT STDMETHODCALLTYPE GetTypeAttr(TYPEATTR** ppTypeAttr) override {
        if (!ppTypeAttr) return E_INVALIDARG;
        return ComGuard([&] {
            TYPEATTR* attr = NewTypeAttr(TKIND_DISPATCH, *m_face.iid);
            attr->cbSizeInstance = sizeof(void*);
            attr->cFuncs = static_cast<WORD>(m_members.size());
            // In bytes, not slots: if the highest slot is 9 there are 10 slots, giving 80 bytes
            // with 8-byte pointers and 40 with 4-byte ones.
            attr->cbSizeVft = static_cast<WORD>(VtableSlots() * sizeof(void*));
            attr->cbAlignment = alignof(void*);
            attr->wTypeFlags = TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE;
            *ppTypeAttr = attr;
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE GetFuncDesc(UINT index, FUNCDESC** ppFuncDesc) override {
        if (!ppFuncDesc) return E_INVALIDARG;
        *ppFuncDesc = nullptr;
        // Indexes run over inherited members as well, so index 0 is the root interface's first
        // member when it has one.
        if (index >= m_members.size()) return TYPE_E_ELEMENTNOTFOUND;
        return ComGuard([&] { return NewFuncDesc(*m_members[index], ppFuncDesc); });
    }

    void STDMETHODCALLTYPE ReleaseFuncDesc(FUNCDESC* pFuncDesc) override {
        // The block is read below to find its arrays, so null has to be turned away first.
        if (!pFuncDesc) return;
        auto* block = reinterpret_cast<TFuncDescBlock*>(pFuncDesc);
        // The arrays go before the block, because their addresses are stored in it. Both are null
        // for a member without parameters, which delete[] accepts.
        delete[] block->params;
        delete[] block->pointees;
        delete block;
    }

    // The member's name, then the names of its parameters; a property put's value has none.
    HRESULT STDMETHODCALLTYPE GetNames(MEMBERID memid, BSTR* rgBstrNames, UINT cMaxNames,
                                       UINT* pcNames) override {
        // The count is cleared after this check and before any work, so a failure reports zero
        // names.
        if (!rgBstrNames || !pcNames) return E_INVALIDARG;
        *pcNames = 0;
        return ComGuard([&] { return MemberNames(memid, rgBstrNames, cMaxNames, pcNames); });
    }

    HRESULT STDMETHODCALLTYPE GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames,
                                            MEMBERID* pMemId) override {
        if (!rgszNames || !pMemId) return E_INVALIDARG;
        return com::GetIDsOfNames(m_face, Rules(), rgszNames, cNames, pMemId);
    }

    HRESULT STDMETHODCALLTYPE Invoke(void* pvInstance, MEMBERID memid, WORD wFlags,
                                     DISPPARAMS* pDispParams, VARIANT* pVarResult,
                                     EXCEPINFO* pExcepInfo, UINT* puArgErr) override {
        // The instance arrives as void*, so its type cannot be checked: the caller must pass a
        // pointer to the interface this object describes.
        if (!pvInstance) return E_INVALIDARG;
        return InvokeMember(m_face, Rules(), pvInstance, memid, wFlags, pDispParams, pVarResult,
                            pExcepInfo, puArgErr);
    }

  protected:
    const char16_t* TypeName() const override { return m_face.name; }
    const char16_t* TypeHelpString() const override { return m_face.helpString; }

    bool MemberDocumentation(MEMBERID memid, const char16_t** name,
                             const char16_t** help) const override {
        // If several members share the DISPID, the name and help string come from the first in
        // flattened order.
        const TMemberDesc* m = Find(memid);
        if (!m) return false;
        *name = m->name;
        *help = m->helpString;
        return true;
    }

  private:
    // The FUNCDESC of `m`, all of it or nothing: a failed allocation throws and frees what was
    // already taken.
    HRESULT NewFuncDesc(const TMemberDesc& m, FUNCDESC** ppFuncDesc) const {
        // TFuncDescBlock has no destructor, so three owners hold the three allocations until the
        // description is complete. The raw pointers stored in the block below are not yet owning,
        // and an exception frees each allocation once.
        auto block = std::make_unique<TFuncDescBlock>();
        std::unique_ptr<ELEMDESC[]> params(m.paramCount ? new ELEMDESC[m.paramCount]{} : nullptr);
        std::unique_ptr<TYPEDESC[]> pointees(m.paramCount ? new TYPEDESC[m.paramCount]{} : nullptr);
        block->params = params.get();
        block->pointees = pointees.get();
        // Both arrays use the parameter's index. For an [in] VT_I4 and an [out, retval] VT_R8,
        // params[0] is VT_I4 with flags 0x1; params[1] is VT_PTR to pointees[1], which is VT_R8,
        // with flags 0xA. pointees[0] stays zeroed.
        for (unsigned i = 0; i < m.paramCount; ++i) {
            const TParamDesc& p = m.params[i];
            ELEMDESC& elem = block->params[i];
            const TYPEDESC value = m_library.ValueType(p.type, p.record, p.enumName);
            if (p.direction == EParamDirection::kIn) {
                elem.tdesc = value;
            } else {
                block->pointees[i] = value;
                elem.tdesc.vt = VT_PTR;
                // The address stays good because the array has its full size from the start and is
                // never moved.
                elem.tdesc.lptdesc = &block->pointees[i];
            }
            elem.paramdesc.wParamFlags = ParamFlags(p.direction);
        }
        FUNCDESC& desc = block->desc;
        desc.memid = m.dispid;
        desc.lprgelemdescParam = block->params;
        desc.funckind = FUNC_DISPATCH;
        desc.invkind = InvokeKind(m.kind);
        desc.callconv = CC_STDCALL;
        desc.cParams = static_cast<SHORT>(m.paramCount);
        // Slots count from the start of the vtable, so the first one after IDispatch, slot 7, lies
        // at 56 with 8-byte pointers. The field is a signed 16-bit number, which limits slots to
        // 4095 there.
        desc.oVft = static_cast<SHORT>(m.slot * sizeof(void*));
        desc.elemdescFunc.tdesc.vt = VT_HRESULT;
        // Ownership moves after the last step that can throw; nothing from here on can fail.
        params.release();  // the block owns them from here on
        pointees.release();
        *ppFuncDesc = &block.release()->desc;
        return S_OK;
    }

    HRESULT MemberNames(MEMBERID memid, BSTR* rgBstrNames, UINT cMaxNames, UINT* pcNames) const {
        const TMemberDesc* m = Find(memid);
        if (!m) return TYPE_E_ELEMENTNOTFOUND;
        UINT count = 0;
        // Returns false for a failed allocation only. A null name or a full array counts as
        // success, so a method with two parameters and cMaxNames 2 yields its own name and the
        // first parameter's.
        auto put = [&](const char16_t* name) {
            if (!name || count >= cMaxNames) return true;
            rgBstrNames[count] = SysAllocString(name);
            if (!rgBstrNames[count]) return false;
            ++count;
            return true;
        };
        bool ok = put(m->name);
        for (unsigned i = 0; ok && i < m->paramCount; ++i) ok = put(m->params[i].name);
        // All or nothing: the names made so far are freed, and the caller's count stays at the
        // zero GetNames stored.
        if (!ok) {
            while (count > 0) SysFreeString(rgBstrNames[--count]);
            return E_OUTOFMEMORY;
        }
        *pcNames = count;
        return S_OK;
    }

    // Base members must be included here because m_members lists them; otherwise a client could
    // see a function whose DISPID Invoke does not know.
    static TDispatchRules Rules() {
        TDispatchRules rules;
        rules.includeBase = true;
        return rules;
    }

    // Recursing before adding its own members puts the root first. With three base members and two
    // own ones, the own ones get indexes 3 and 4. The stored pointers lead into the description,
    // which must stay in place.
    void AddMembers(const TInterfaceDesc& face) {
        if (face.base) AddMembers(*face.base);
        for (unsigned i = 0; i < face.memberCount; ++i) m_members.push_back(&face.members[i]);
    }

    // IUnknown's and IDispatch's seven, then every member's slot.
    unsigned VtableSlots() const {
        unsigned slots = 7;
        // Takes the maximum instead of the last member's slot, so the result does not depend on
        // the order of the description. An interface without members keeps the 7.
        for (const TMemberDesc* m : m_members) slots = std::max(slots, m->slot + 1);
        return slots;
    }

    // The first member with the DISPID: a property's get accessor comes before its put.
    const TMemberDesc* Find(MEMBERID memid) const {
        for (const TMemberDesc* m : m_members)
            if (m->dispid == memid) return m;
        return nullptr;
    }

    // The interface itself is kept beside the flattened list because com::GetIDsOfNames and
    // InvokeMember start from the description.
    const TInterfaceDesc& m_face;
    std::vector<const TMemberDesc*> m_members;
};

}  // namespace

// The object refers to both arguments for its whole life and owns neither.
std::unique_ptr<CTypeInfoBase> MakeInterfaceTypeInfo(const CLibraryInfo& library,
                                                     const TInterfaceDesc& face) {
    return std::make_unique<CInterfaceTypeInfo>(library, face);
}

}  // namespace com::detail
