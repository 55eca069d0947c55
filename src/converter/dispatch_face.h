// IDispatch for one interface of the converter. The object carries each of its interfaces as a
// base of its own, so that a late-bound client sees that interface's members and DISPIDs only:
// each face answers from the interface's description, by the rules its dispatch follows.
#pragma once

#include "com/dispatch.h"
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
        *ppTInfo = contract::GetTypeInfoOfInterface(*Desc.iid);
        return *ppTInfo ? S_OK : E_FAIL;
    }

    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID,
                                            DISPID* rgDispId) override {
        return com::GetIDsOfNames(Desc, Rules(), rgszNames, cNames, rgDispId);
    }

    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID, LCID, WORD wFlags,
                                     DISPPARAMS* pDispParams, VARIANT* pVarResult,
                                     EXCEPINFO* pExcepInfo, UINT* puArgErr) override {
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
};
