#include "com/dispatch.h"

#include <array>
#include <string_view>

#include "com/com_guard.h"
#include "com/name_compare.h"
#include "com/record_info.h"
#include "com/variant_functions.h"

// Invoke's view of a member's parameters: every [in] and [out] parameter takes one argument of
// DISPPARAMS, the first parameter in rgvarg[cArgs - 1]; an [out, retval] parameter takes none and
// goes to the result.
//
// What the member's call receives (see TMemberCall):
// - [in]: the argument as its declared type. An argument that already has the type (directly or
//   by reference) is lent as it is; any other is converted with VariantChangeType into a
//   temporary that is freed after the call. A record is the caller's own record (VT_RECORD or
//   VT_RECORD | VT_BYREF whose IRecordInfo matches the declared record).
// - [out]: the caller passes VT_BYREF | type, or VT_BYREF | VT_VARIANT. The call fills a
//   temporary of the declared type, which is written through the reference once the call has
//   succeeded: the callee's fresh value replaces the old one without freeing it, as an [out]
//   parameter does, except that a referenced VARIANT is cleared first. A record [out] is lent
//   the caller's record (VT_RECORD | VT_BYREF) or, through a VARIANT, a new one.
// - [out, retval]: a temporary of the declared type (a record: pvRecord is a new record of the
//   record information) that becomes *result; it is freed when there is no result to take it.
// A member that fails leaves every reference and the result untouched. EXCEPINFO is not filled:
// the members report plain HRESULTs, never DISP_E_EXCEPTION.

namespace com {
namespace {

constexpr UINT kMaxArguments = 5;
constexpr unsigned kMaxParams = 8;

template <class Visit>
const TMemberDesc* FindMember(const TInterfaceDesc& face, const TDispatchRules& rules,
                              Visit visit) {
    for (const TInterfaceDesc* level = &face; level;
         level = rules.includeBase ? level->base : nullptr)
        for (unsigned i = 0; i < level->memberCount; ++i)
            if (visit(level->members[i])) return &level->members[i];
    return nullptr;
}

bool NameOfMember(const TMemberDesc& member, std::u16string_view name, bool accessors) {
    if (NamesEqual(member.name, name)) return true;
    if (!accessors || name.size() < 4) return false;
    const std::u16string_view prefix = member.kind == EMemberKind::kPropertyGet   ? u"get_"
                                       : member.kind == EMemberKind::kPropertyPut ? u"put_"
                                                                                  : u"";
    return !prefix.empty() && StartsWithName(name, prefix) &&
           NamesEqual(member.name, name.substr(prefix.size()));
}

bool LookUp(const TInterfaceDesc& face, const TDispatchRules& rules, std::u16string_view name,
            DISPID& dispid) {
    if (const TMemberDesc* member = FindMember(face, rules, [&](const TMemberDesc& m) {
            return NameOfMember(m, name, rules.accessorNames);
        })) {
        dispid = member->dispid;
        return true;
    }
    if (!rules.parameterNames) return false;
    return FindMember(face, rules, [&](const TMemberDesc& m) {
               for (unsigned i = 0; i < m.paramCount; ++i)
                   if (m.params[i].name && NamesEqual(m.params[i].name, name)) {
                       dispid = static_cast<DISPID>(i);
                       return true;
                   }
               return false;
           }) != nullptr;
}

bool Answers(const TMemberDesc& member, WORD flags) {
    switch (member.kind) {
        case EMemberKind::kMethod:
            return (flags & DISPATCH_METHOD) != 0;
        case EMemberKind::kPropertyGet:
            return (flags & DISPATCH_PROPERTYGET) != 0;
        case EMemberKind::kPropertyPut:
            return (flags & DISPATCH_PROPERTYPUT) != 0;
    }
    return false;
}

const TMemberDesc* MemberFor(const TInterfaceDesc& face, const TDispatchRules& rules, DISPID dispid,
                             WORD flags) {
    // A put is a put: it never falls back on a method or a get of the same DISPID.
    if (flags & DISPATCH_PROPERTYPUT) flags = DISPATCH_PROPERTYPUT;
    return FindMember(
        face, rules, [&](const TMemberDesc& m) { return m.dispid == dispid && Answers(m, flags); });
}

bool RecordMatches(const TParamDesc& param, IRecordInfo* given) {
    if (!param.record || !given) return false;
    IRecordInfo* own = GetRecordInfo(*param.record);
    const bool matches = own->IsMatchingType(given) != FALSE;
    own->Release();
    return matches;
}

// The argument VARIANTs of one call and what becomes of each afterwards.
class CArguments {
  public:
    CArguments() {
        for (VARIANT& v : m_values) VariantInit(&v);
    }
    ~CArguments() {
        for (unsigned i = 0; i < kMaxParams; ++i)
            if (m_owned[i]) VariantClear(&m_values[i]);
    }
    CArguments(const CArguments&) = delete;
    CArguments& operator=(const CArguments&) = delete;

    VARIANT* Values() { return m_values.data(); }

    HRESULT PrepareIn(unsigned i, const TParamDesc& param, const VARIANT& given) {
        VARIANT view;
        if (given.vt & VT_BYREF) {
            if (FAILED(DereferenceVariant(&given, &view))) return DISP_E_TYPEMISMATCH;
        } else {
            view = given;
        }
        if (param.type == VT_RECORD) {
            if (view.vt != VT_RECORD || !view.brecVal.pvRecord ||
                !RecordMatches(param, view.brecVal.pRecInfo))
                return DISP_E_TYPEMISMATCH;
            m_values[i] = view;  // lent
            return S_OK;
        }
        if (view.vt == param.type) {
            m_values[i] = view;  // lent
            return S_OK;
        }
        m_owned[i] = true;
        return VariantChangeType(&m_values[i], &view, 0, param.type);
    }

    HRESULT PrepareOut(unsigned i, const TParamDesc& param, VARIANT& given) {
        const bool throughVariant = given.vt == (VT_BYREF | VT_VARIANT);
        if (!throughVariant && given.vt != (VT_BYREF | param.type)) return DISP_E_TYPEMISMATCH;
        if (!given.byref) return DISP_E_TYPEMISMATCH;
        if (param.type == VT_RECORD && !throughVariant) {
            if (!RecordMatches(param, given.brecVal.pRecInfo)) return DISP_E_TYPEMISMATCH;
            m_values[i].vt = VT_RECORD;
            m_values[i].brecVal = given.brecVal;  // lent: the call fills the caller's record
            return S_OK;
        }
        m_targets[i] = &given;
        return PrepareResult(i, param);
    }

    // A temporary of the parameter's type for the call to fill.
    HRESULT PrepareResult(unsigned i, const TParamDesc& param) {
        m_owned[i] = true;
        if (param.type == VT_RECORD) {
            if (!param.record) return DISP_E_TYPEMISMATCH;
            IRecordInfo* info = GetRecordInfo(*param.record);
            void* record = info->RecordCreate();
            if (!record) {
                info->Release();
                return E_OUTOFMEMORY;
            }
            m_values[i].brecVal.pvRecord = record;
            m_values[i].brecVal.pRecInfo = info;
        }
        m_values[i].vt = param.type;
        return S_OK;
    }

    // After a successful call: the [out] values go through their references.
    void WriteBack(unsigned count) {
        for (unsigned i = 0; i < count; ++i) {
            VARIANT* target = m_targets[i];
            if (!target) continue;
            VARIANT& value = m_values[i];
            m_owned[i] = false;  // handed over
            switch (target->vt & ~VT_BYREF) {
                case VT_VARIANT:
                    VariantClear(target->pvarVal);
                    *target->pvarVal = value;
                    break;
                case VT_I2:
                    *target->piVal = value.iVal;
                    break;
                case VT_I4:
                    *target->plVal = value.lVal;
                    break;
                case VT_INT:
                    *target->pintVal = value.intVal;
                    break;
                case VT_UI4:
                    *target->pulVal = value.ulVal;
                    break;
                case VT_R4:
                    *target->pfltVal = value.fltVal;
                    break;
                case VT_R8:
                    *target->pdblVal = value.dblVal;
                    break;
                case VT_BOOL:
                    *target->pboolVal = value.boolVal;
                    break;
                case VT_BSTR:
                    *target->pbstrVal = value.bstrVal;
                    break;
                default:
                    m_owned[i] = true;
                    break;  // not reached: PrepareOut checked the type
            }
        }
    }

    // Hands the value over to `result`, or frees it when there is none.
    void TakeResult(unsigned i, VARIANT* result) {
        if (!result) return;
        *result = m_values[i];
        m_owned[i] = false;
    }

  private:
    std::array<VARIANT, kMaxParams> m_values;
    std::array<bool, kMaxParams> m_owned{};
    std::array<VARIANT*, kMaxParams> m_targets{};
};

}  // namespace

HRESULT GetIDsOfNames(const TInterfaceDesc& face, const TDispatchRules& rules, LPOLESTR* names,
                      UINT count, DISPID* dispids) {
    if (count == 0) return S_OK;
    if (!names || !dispids) return E_INVALIDARG;
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) {
        if (hr == S_OK && names[i] && LookUp(face, rules, names[i], dispids[i])) continue;
        hr = DISP_E_UNKNOWNNAME;
        dispids[i] = DISPID_UNKNOWN;
    }
    return hr;
}

HRESULT InvokeMember(const TInterfaceDesc& face, const TDispatchRules& rules, void* object,
                     DISPID dispid, WORD flags, DISPPARAMS* params, VARIANT* result,
                     EXCEPINFO* /*excepInfo*/, UINT* argErr) {
    if (!params || (params->cArgs && !params->rgvarg)) return E_INVALIDARG;
    if (params->cArgs > kMaxArguments) return DISP_E_BADPARAMCOUNT;
    const bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
    if (params->cNamedArgs != 0 && (!put || params->cNamedArgs != 1 || !params->rgdispidNamedArgs ||
                                    params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT))
        return DISP_E_NONAMEDARGS;
    const TMemberDesc* member = MemberFor(face, rules, dispid, flags);
    if (!member) return DISP_E_MEMBERNOTFOUND;
    if (put && params->cNamedArgs == 0) return DISP_E_PARAMNOTOPTIONAL;

    UINT expected = 0;
    int retval = -1;
    for (unsigned i = 0; i < member->paramCount; ++i) {
        if (member->params[i].direction == EParamDirection::kOutRetval)
            retval = static_cast<int>(i);
        else
            ++expected;
    }
    if (params->cArgs != expected || member->paramCount > kMaxParams) return DISP_E_BADPARAMCOUNT;

    // Preparing the arguments allocates (converted text, records) and so may throw.
    return ComGuard([&]() -> HRESULT {
        CArguments args;
        UINT position = 0;  // of the next argument, in declaration order
        for (unsigned i = 0; i < member->paramCount; ++i) {
            const TParamDesc& param = member->params[i];
            HRESULT hr;
            UINT index = 0;
            if (param.direction == EParamDirection::kOutRetval) {
                hr = args.PrepareResult(i, param);
            } else {
                index = params->cArgs - 1 - position++;
                VARIANT& given = params->rgvarg[index];
                hr = param.direction == EParamDirection::kIn ? args.PrepareIn(i, param, given)
                                                             : args.PrepareOut(i, param, given);
            }
            if (hr == E_OUTOFMEMORY) return hr;
            if (FAILED(hr)) {
                if (param.direction == EParamDirection::kOutRetval) return hr;
                if (argErr) *argErr = index;
                return DISP_E_TYPEMISMATCH;
            }
        }

        const HRESULT hr = member->call(object, args.Values());
        if (FAILED(hr)) return hr;
        args.WriteBack(member->paramCount);
        if (result) {
            VariantInit(result);
            if (retval >= 0) args.TakeResult(static_cast<unsigned>(retval), result);
        }
        return hr;
    });
}

}  // namespace com
