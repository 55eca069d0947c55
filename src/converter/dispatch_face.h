// IDispatch for one interface of the converter. The object carries each of its interfaces as a
// base of its own, so that a late-bound client sees that interface's members and DISPIDs only:
// each face answers from the interface's description, by the rules its dispatch follows.
#pragma once

#include "com/dispatch.h"
#include "com/system_type_library.h"
#include "com/types.h"
#include "contract/muravel_type_info.h"

// How an interface's IDispatch finds its members.
enum class EDispatchStyle {
    // From the type information: every member, the base interface's included.
    kTypeInformation,
    // A fixed table of the interface's own members, found also by accessor names.
    kFixedTable,
    // As kFixedTable, and parameter names give their positions.
    kFixedTableWithParameters,
};

template <typename Face, const com::TInterfaceDesc& Desc, EDispatchStyle Style>
class CDispatchFace : public Face {
  public:
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override {
        if (!pctinfo) return E_INVALIDARG;
        *pctinfo = 1;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT iTInfo, LCID, ITypeInfo** ppTInfo) override {
        if (!ppTInfo) return E_POINTER;
        *ppTInfo = nullptr;
        if (iTInfo != 0) return DISP_E_BADINDEX;
#if defined(_WIN32)
        // The system's type information from the type library the image holds.
        return com::GetImageTypeInfo(*Desc.iid, ppTInfo);
#else
        *ppTInfo = contract::GetTypeInfoOfInterface(*Desc.iid);
        return *ppTInfo ? S_OK : E_FAIL;
#endif
    }

    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID,
                                            DISPID* rgDispId) override {
#if defined(_WIN32)
        if constexpr (Style == EDispatchStyle::kTypeInformation) {
            ITypeInfo* info = DispatchView();
            if (!info) return E_FAIL;
            return info->GetIDsOfNames(rgszNames, cNames, rgDispId);
        }
#endif
        return com::GetIDsOfNames(Desc, Rules(), rgszNames, cNames, rgDispId);
    }

    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID, LCID, WORD wFlags,
                                     DISPPARAMS* pDispParams, VARIANT* pVarResult,
                                     EXCEPINFO* pExcepInfo, UINT* puArgErr) override {
#if defined(_WIN32)
        // The system's Invoke calls the member through this interface's vtable. A member with a
        // record parameter stays with our own: Wine's Invoke answers a record result with
        // E_NOTIMPL.
        if (Style == EDispatchStyle::kTypeInformation && !TakesRecord(dispIdMember)) {
            ITypeInfo* info = VtableView();
            if (!info) return E_FAIL;
            return info->Invoke(static_cast<Face*>(this), dispIdMember, wFlags, pDispParams,
                                pVarResult, pExcepInfo, puArgErr);
        }
#endif
        return com::InvokeMember(Desc, Rules(), static_cast<Face*>(this), dispIdMember, wFlags,
                                 pDispParams, pVarResult, pExcepInfo, puArgErr);
    }

  private:
    static constexpr com::TDispatchRules Rules() {
        com::TDispatchRules rules;
        rules.includeBase = Style == EDispatchStyle::kTypeInformation;
        rules.accessorNames = Style != EDispatchStyle::kTypeInformation;
        rules.parameterNames = Style == EDispatchStyle::kFixedTableWithParameters;
        return rules;
    }

#if defined(_WIN32)
    static bool TakesRecord(DISPID dispid) {
        for (const com::TInterfaceDesc* level = &Desc; level; level = level->base)
            for (unsigned i = 0; i < level->memberCount; ++i) {
                const com::TMemberDesc& member = level->members[i];
                if (member.dispid != dispid) continue;
                for (unsigned p = 0; p < member.paramCount; ++p)
                    if (member.params[p].type == VT_RECORD) return true;
            }
        return false;
    }

    // The interface's type information, looked up once and kept for the life of the process
    // (the type library lives as long as the image).
    static ITypeInfo* DispatchView() {
        static ITypeInfo* const info = [] {
            ITypeInfo* found = nullptr;
            return SUCCEEDED(com::GetImageTypeInfo(*Desc.iid, &found)) ? found : nullptr;
        }();
        return info;
    }
    static ITypeInfo* VtableView() {
        static ITypeInfo* const info = [] {
            ITypeInfo* found = nullptr;
            return SUCCEEDED(com::GetImageTypeInfo(*Desc.iid, &found, true)) ? found : nullptr;
        }();
        return info;
    }
#endif
};
