// The type information the component serves, read as a generic late-bound client reads it, and
// compared with the IDL item by item: interfaces, members, DISPIDs, slots, parameters, records,
// enumerations and the class.

#include "com/type_info.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "com/typeinfo_types.h"
#include "contract/contract_idl.h"
#include "contract/muravel_type_info.h"
#include "muravel/guids.h"

namespace {

using contract_test::FlattenedMembers;
using contract_test::GuidOf;
using contract_test::MuravelIdl;
using contract_test::Take;

// A unique_ptr skips its deleter when it holds null, so a lookup that returned nothing can sit in
// a TInfoPtr and be tested like any pointer.
struct TRelease {
    void operator()(ITypeInfo* info) const { info->Release(); }
};
using TInfoPtr = std::unique_ptr<ITypeInfo, TRelease>;

// Adopts the returned reference without an AddRef, so the single Release in TRelease balances it.
// An interface the component does not describe gives an empty pointer.
TInfoPtr FaceInfo(const std::string& uuid) {
    return TInfoPtr(contract::GetTypeInfoOfInterface(GuidOf(uuid)));
}

// An HREFTYPE has meaning only inside the type information that issued it, so `from` must be the
// object whose description held `ref`. The check is an EXPECT because ASSERT macros return void
// and cannot be used in a function with a result; callers test the pointer instead.
TInfoPtr RefInfo(ITypeInfo& from, HREFTYPE ref) {
    ITypeInfo* info = nullptr;
    EXPECT_EQ(from.GetRefTypeInfo(ref, &info), S_OK);
    return TInfoPtr(info);
}

// MEMBERID_NIL asks for the documentation of the type itself instead of one of its members.
std::string TypeName(ITypeInfo& info) {
    BSTR name = nullptr;
    EXPECT_EQ(info.GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr), S_OK);
    return Take(name);
}

// The first name returned is the member's own and the rest are its parameters in order. Eight
// entries leave room for seven parameters; a longer member would need a larger array here. `count`
// starts at zero so that a failed call which leaves it alone yields an empty list.
std::vector<std::string> Names(ITypeInfo& info, MEMBERID memid) {
    BSTR names[8] = {};
    UINT count = 0;
    EXPECT_EQ(info.GetNames(memid, names, 8, &count), S_OK);
    std::vector<std::string> out;
    for (UINT i = 0; i < count; ++i) out.push_back(Take(names[i]));
    return out;
}

// kLong and kInt are kept apart as VT_I4 and VT_INT although both are 32 bits wide, so type
// information that mixes them up fails. Enumerations and records share VT_USERDEFINED; ExpectType
// tells them apart by the referenced type's name.
VARTYPE ExpectedVarType(const idl::Type& type) {
    switch (type.kind) {
        case idl::ETypeKind::kLong:
            return VT_I4;
        case idl::ETypeKind::kInt:
            return VT_INT;
        case idl::ETypeKind::kUnsignedLong:
            return VT_UI4;
        case idl::ETypeKind::kShort:
            return VT_I2;
        case idl::ETypeKind::kFloat:
            return VT_R4;
        case idl::ETypeKind::kDouble:
            return VT_R8;
        case idl::ETypeKind::kBool:
            return VT_BOOL;
        case idl::ETypeKind::kBstr:
            return VT_BSTR;
        case idl::ETypeKind::kEnum:
        case idl::ETypeKind::kRecord:
            return VT_USERDEFINED;
    }
    // Reached only by a value outside the enumerators. No case above yields VT_EMPTY, so it cannot
    // pass for a mapped type.
    return VT_EMPTY;
}

// A return value carries both the out and the retval flag; the comparison is exact, so an extra or
// missing bit fails.
USHORT ExpectedFlags(idl::EDirection direction) {
    switch (direction) {
        case idl::EDirection::kIn:
            return PARAMFLAG_FIN;
        case idl::EDirection::kOut:
            return PARAMFLAG_FOUT;
        case idl::EDirection::kOutRetval:
            return PARAMFLAG_FOUT | PARAMFLAG_FRETVAL;
    }
    return 0;
}

// A get and a put of one property share a DISPID, and this kind is what separates their
// descriptions.
INVOKEKIND ExpectedInvokeKind(idl::EMemberKind kind) {
    switch (kind) {
        case idl::EMemberKind::kPropertyGet:
            return INVOKE_PROPERTYGET;
        case idl::EMemberKind::kPropertyPut:
            return INVOKE_PROPERTYPUT;
        case idl::EMemberKind::kMethod:
            return INVOKE_FUNC;
    }
    return INVOKE_FUNC;
}

// The type a TYPEDESC names, checked against the IDL type: VT_PTR for [out], VT_USERDEFINED
// resolving to the record or enumeration of that name.
void ExpectType(ITypeInfo& info, const TYPEDESC& desc, const idl::Param& p) {
    // A failed ASSERT leaves only this helper; the calling test goes on with its next parameter or
    // field.
    const TYPEDESC* value = &desc;
    // Strips the one pointer level of an output. For an [out] double*, desc.vt is VT_PTR and the
    // description it points to carries VT_R8, which is then compared with the IDL type.
    if (p.direction != idl::EDirection::kIn) {
        ASSERT_EQ(desc.vt, VT_PTR);
        ASSERT_NE(desc.lptdesc, nullptr);
        value = desc.lptdesc;
    }
    ASSERT_EQ(value->vt, ExpectedVarType(p.type));
    // hreftype is the active union member only for VT_USERDEFINED, so it must not be read before
    // this check.
    if (value->vt == VT_USERDEFINED) {
        TInfoPtr ref = RefInfo(info, value->hreftype);
        ASSERT_TRUE(ref);
        EXPECT_EQ(TypeName(*ref), p.type.name);
    }
}

TEST(TypeInfo, EveryInterfaceAndMemberMatchesTheIdl) {
    const idl::Library& lib = MuravelIdl();
    // Fixes the count so that an IDL parsed to too few interfaces cannot pass by giving the loop
    // less to do.
    ASSERT_EQ(lib.interfaces.size(), 10u);
    for (const idl::Interface& face : lib.interfaces) {
        SCOPED_TRACE(face.name);
        TInfoPtr info = FaceInfo(face.uuid);
        ASSERT_TRUE(info);
        // The list includes inherited members, because cFuncs is compared with its full length.
        // Its last entry must have the highest slot, since the table size below is derived from
        // it.
        const std::vector<const idl::Member*> members = FlattenedMembers(lib, face);

        // The attributes are on loan until ReleaseTypeAttr. The checks in between are EXPECTs, so
        // a mismatch still reaches the release.
        TYPEATTR* attr = nullptr;
        ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
        EXPECT_EQ(attr->guid, GuidOf(face.uuid));
        EXPECT_EQ(attr->typekind, TKIND_DISPATCH);
        EXPECT_EQ(attr->cFuncs, members.size());
        EXPECT_EQ(attr->cVars, 0);
        // Slots count from zero and include those of IUnknown and IDispatch. A last slot of 25
        // means 26 entries, or 208 bytes with 8-byte pointers.
        EXPECT_EQ(attr->cbSizeVft, (members.back()->slot + 1) * sizeof(void*));
        EXPECT_EQ(attr->wTypeFlags,
                  TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE);
        EXPECT_EQ(attr->wMajorVerNum, lib.majorVersion);
        EXPECT_EQ(attr->wMinorVerNum, lib.minorVersion);
        info->ReleaseTypeAttr(attr);

        BSTR name = nullptr;
        BSTR help = nullptr;
        ASSERT_EQ(info->GetDocumentation(MEMBERID_NIL, &name, &help, nullptr, nullptr), S_OK);
        EXPECT_EQ(Take(name), face.name);
        // A type without a help string in the IDL must read as empty text.
        EXPECT_EQ(Take(help), face.helpString.value_or(""));

        // The index is the position in the flattened list, so this also fixes the order in which
        // GetFuncDesc hands out members.
        for (UINT i = 0; i < members.size(); ++i) {
            const idl::Member& m = *members[i];
            SCOPED_TRACE(idl::CppMethodName(m));
            FUNCDESC* fd = nullptr;
            ASSERT_EQ(info->GetFuncDesc(i, &fd), S_OK);
            EXPECT_EQ(fd->memid, m.dispid);
            EXPECT_EQ(fd->invkind, ExpectedInvokeKind(m.kind));
            EXPECT_EQ(fd->funckind, FUNC_DISPATCH);
            EXPECT_EQ(fd->callconv, CC_STDCALL);
            // oVft is a byte offset, not a slot number: slot 7 is 56 with 8-byte pointers.
            EXPECT_EQ(fd->oVft, static_cast<SHORT>(m.slot * sizeof(void*)));
            EXPECT_EQ(fd->elemdescFunc.tdesc.vt, VT_HRESULT);
            // The loop below indexes the description's parameter array by the IDL count, so the
            // two must agree first.
            ASSERT_EQ(fd->cParams, static_cast<SHORT>(m.params.size()));
            for (std::size_t p = 0; p < m.params.size(); ++p) {
                SCOPED_TRACE(m.params[p].name);
                ExpectType(*info, fd->lprgelemdescParam[p].tdesc, m.params[p]);
                EXPECT_EQ(fd->lprgelemdescParam[p].paramdesc.wParamFlags,
                          ExpectedFlags(m.params[p].direction));
            }
            info->ReleaseFuncDesc(fd);

            // The get accessor answers for a property's DISPID; a put's value has no name.
            if (m.kind != idl::EMemberKind::kPropertyPut) {
                // GetNames takes a DISPID, unlike GetFuncDesc, which takes an index.
                std::vector<std::string> expected{m.name};
                for (const idl::Param& p : m.params) expected.push_back(p.name);
                EXPECT_EQ(Names(*info, m.dispid), expected);
            }
            BSTR memberName = nullptr;
            // This runs for puts as well: both accessors answer with the bare property name, while
            // the trace above uses the C++ method name.
            ASSERT_EQ(info->GetDocumentation(m.dispid, &memberName, nullptr, nullptr, nullptr),
                      S_OK);
            EXPECT_EQ(Take(memberName), m.name);
        }
        // An index equal to the count is the first one out of range.
        FUNCDESC* past = nullptr;
        EXPECT_EQ(info->GetFuncDesc(static_cast<UINT>(members.size()), &past),
                  TYPE_E_ELEMENTNOTFOUND);
        EXPECT_EQ(past, nullptr);
    }
}

TEST(TypeInfo, ClassListsItsInterfacesInTheIdlOrder) {
    const idl::Library& lib = MuravelIdl();
    TInfoPtr info(contract::GetCoclassTypeInfo());
    ASSERT_TRUE(info);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->typekind, TKIND_COCLASS);
    EXPECT_EQ(attr->guid, GuidOf(lib.coclass.uuid));
    EXPECT_EQ(attr->wTypeFlags, TYPEFLAG_FCANCREATE);
    // The class has 13 entries against the library's ten interfaces, so the two lists are not one
    // to one. Both counts are asserted because the loop below uses the literal 13 to index the IDL
    // entries.
    ASSERT_EQ(attr->cImplTypes, 13);
    ASSERT_EQ(lib.coclass.entries.size(), 13u);
    info->ReleaseTypeAttr(attr);

    BSTR name = nullptr;
    BSTR help = nullptr;
    ASSERT_EQ(info->GetDocumentation(MEMBERID_NIL, &name, &help, nullptr, nullptr), S_OK);
    EXPECT_EQ(Take(name), "CVideoConverter");
    EXPECT_EQ(Take(help), "VideoConverter Class");

    for (UINT i = 0; i < 13; ++i) {
        SCOPED_TRACE(i);
        HREFTYPE ref = 0;
        ASSERT_EQ(info->GetRefTypeOfImplType(i, &ref), S_OK);
        TInfoPtr face = RefInfo(*info, ref);
        ASSERT_TRUE(face);
        EXPECT_EQ(TypeName(*face), lib.coclass.entries[i].face);
        // Starts at -1 so that a call which succeeds without writing the flags cannot pass for the
        // expected 0.
        INT flags = -1;
        ASSERT_EQ(info->GetImplTypeFlags(i, &flags), S_OK);
        // The first entry alone is the default interface; the others must have no flags at all.
        EXPECT_EQ(flags, i == 0 ? IMPLTYPEFLAG_FDEFAULT : 0);
    }
    HREFTYPE ref = 0;
    EXPECT_EQ(info->GetRefTypeOfImplType(13, &ref), TYPE_E_ELEMENTNOTFOUND);
}

// Every record and enumeration a parameter names, reached the way a client reaches it.
std::map<std::string, TInfoPtr> UserDefinedTypes() {
    // Each entry owns its own reference, so the types stay usable after the interface information
    // they were reached through is released.
    std::map<std::string, TInfoPtr> types;
    for (const idl::Interface& face : MuravelIdl().interfaces) {
        TInfoPtr info = FaceInfo(face.uuid);
        TYPEATTR* attr = nullptr;
        info->GetTypeAttr(&attr);
        for (UINT i = 0; i < attr->cFuncs; ++i) {
            FUNCDESC* fd = nullptr;
            info->GetFuncDesc(i, &fd);
            for (SHORT p = 0; p < fd->cParams; ++p) {
                const TYPEDESC* t = &fd->lprgelemdescParam[p].tdesc;
                // Looks through an output's pointer, so types that occur only as outputs are found
                // too.
                if (t->vt == VT_PTR) t = t->lptdesc;
                if (t->vt != VT_USERDEFINED) continue;
                TInfoPtr ref = RefInfo(*info, t->hreftype);
                const std::string name = TypeName(*ref);
                // Many parameters name the same type; emplace keeps the first and the surplus
                // reference is released.
                types.emplace(name, std::move(ref));
            }
            info->ReleaseFuncDesc(fd);
        }
        // Released after the loop, which reads cFuncs from it on every pass.
        info->ReleaseTypeAttr(attr);
    }
    return types;
}

TEST(TypeInfo, RecordsHaveTheIdlFieldsAndLayout) {
    const auto types = UserDefinedTypes();
    for (const idl::Record& record : MuravelIdl().records) {
        SCOPED_TRACE(record.name);
        // A record that no parameter uses would be absent from the map and fail here, before at()
        // could throw.
        ASSERT_EQ(types.count(record.name), 1u);
        ITypeInfo& info = *types.at(record.name);
        TYPEATTR* attr = nullptr;
        ASSERT_EQ(info.GetTypeAttr(&attr), S_OK);
        EXPECT_EQ(attr->typekind, TKIND_RECORD);
        EXPECT_EQ(attr->guid, GuidOf(record.uuid));
        EXPECT_EQ(attr->cbSizeInstance, record.size);
        EXPECT_EQ(attr->cbAlignment, record.alignment);
        ASSERT_EQ(attr->cVars, record.fields.size());
        info.ReleaseTypeAttr(attr);
        BSTR help = nullptr;
        ASSERT_EQ(info.GetDocumentation(MEMBERID_NIL, nullptr, &help, nullptr, nullptr), S_OK);
        EXPECT_EQ(Take(help), record.helpString.value_or(""));

        for (UINT i = 0; i < record.fields.size(); ++i) {
            const idl::Field& field = record.fields[i];
            SCOPED_TRACE(field.name);
            VARDESC* vd = nullptr;
            ASSERT_EQ(info.GetVarDesc(i, &vd), S_OK);
            EXPECT_EQ(vd->varkind, VAR_PERINSTANCE);
            EXPECT_EQ(vd->oInst, field.offset);
            // A field is stored directly, so it is presented as an input, for which ExpectType
            // expects no pointer level.
            idl::Param asParam{field.name, field.type, idl::EDirection::kIn};
            ExpectType(info, vd->elemdescVar.tdesc, asParam);
            EXPECT_EQ(Names(info, vd->memid), std::vector<std::string>{field.name});
            info.ReleaseVarDesc(vd);
        }
        // The same object by the record's GUID, as record information asks for it.
        ITypeInfo* byGuid = nullptr;
        ASSERT_EQ(com::GetRecordTypeInfo(contract::kMuravelLibrary, GuidOf(record.uuid), &byGuid),
                  S_OK);
        // Compares addresses, not contents: both routes must lead to one shared object per record.
        EXPECT_EQ(byGuid, &info);
        // Gives back the reference from the lookup; `info` stays valid through the one held in the
        // map.
        byGuid->Release();
    }
}

TEST(TypeInfo, EnumerationsHaveTheIdlMembersAndValues) {
    const auto types = UserDefinedTypes();
    ASSERT_EQ(MuravelIdl().enums.size(), 6u);
    for (const idl::Enum& e : MuravelIdl().enums) {
        SCOPED_TRACE(e.name);
        ASSERT_EQ(types.count(e.name), 1u);
        ITypeInfo& info = *types.at(e.name);
        TYPEATTR* attr = nullptr;
        ASSERT_EQ(info.GetTypeAttr(&attr), S_OK);
        EXPECT_EQ(attr->typekind, TKIND_ENUM);
        EXPECT_EQ(attr->cbSizeInstance, 4u);
        ASSERT_EQ(attr->cVars, e.members.size());
        info.ReleaseTypeAttr(attr);
        for (UINT i = 0; i < e.members.size(); ++i) {
            VARDESC* vd = nullptr;
            ASSERT_EQ(info.GetVarDesc(i, &vd), S_OK);
            EXPECT_EQ(vd->varkind, VAR_CONST);
            // For VAR_CONST the union holds a pointer to the value where a record's field has its
            // offset, so it is checked before use.
            ASSERT_NE(vd->lpvarValue, nullptr);
            EXPECT_EQ(vd->lpvarValue->vt, VT_I4);
            EXPECT_EQ(vd->lpvarValue->lVal, e.members[i].value) << e.members[i].name;
            EXPECT_EQ(Names(info, vd->memid), std::vector<std::string>{e.members[i].name});
            info.ReleaseVarDesc(vd);
        }
    }
    // A literal count catches a shortened list that the member-by-member comparison would accept
    // if both sides were equally short.
    EXPECT_EQ(MuravelIdl().FindEnum("TORVMediaCodecType")->members.size(), 265u);
}

TEST(TypeInfo, RefusesWhatItDoesNotHave) {
    EXPECT_EQ(contract::GetTypeInfoOfInterface(IID_IDispatch), nullptr);
    EXPECT_EQ(contract::FindInterfaceDesc(IID_IUnknown), nullptr);
    TInfoPtr info(contract::GetTypeInfoOfInterface(IID_IVideoConverter));
    ASSERT_TRUE(info);

    ITypeInfo* none = nullptr;
    EXPECT_EQ(info->GetRefTypeInfo(0xFFFF, &none), TYPE_E_ELEMENTNOTFOUND);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(info->GetTypeAttr(nullptr), E_INVALIDARG);
    EXPECT_EQ(info->GetFuncDesc(0, nullptr), E_INVALIDARG);
    BSTR names[2] = {};
    // Starts at a nonzero value so that the zero below proves the failing call wrote it.
    UINT count = 7;
    EXPECT_EQ(info->GetNames(9, names, 2, &count), TYPE_E_ELEMENTNOTFOUND);  // DISPID 9 unused
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(info->GetDocumentation(9, nullptr, nullptr, nullptr, nullptr),
              TYPE_E_ELEMENTNOTFOUND);
    VARDESC* vd = nullptr;
    // An interface has functions but no variables, so even index 0 is out of range.
    EXPECT_EQ(info->GetVarDesc(0, &vd), TYPE_E_ELEMENTNOTFOUND);
    HREFTYPE ref = 0;
    // Inherited members are flattened into the interface, and no base is listed as an implemented
    // type.
    EXPECT_EQ(info->GetRefTypeOfImplType(0, &ref), TYPE_E_ELEMENTNOTFOUND);
    ITypeLib* lib = nullptr;
    UINT index = 0;
    EXPECT_EQ(info->GetContainingTypeLib(&lib, &index), E_NOTIMPL);
    EXPECT_EQ(info->Invoke(nullptr, 1, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr),
              E_INVALIDARG);

    void* same = nullptr;
    ASSERT_EQ(info->QueryInterface(IID_ITypeInfo, &same), S_OK);
    EXPECT_EQ(same, info.get());
    static_cast<ITypeInfo*>(same)->Release();
    // `same` still holds the old address here, so the null check proves that a refused query
    // clears its output.
    EXPECT_EQ(info->QueryInterface(IID_IDispatch, &same), E_NOINTERFACE);
    EXPECT_EQ(same, nullptr);
}

TEST(TypeInfo, NamesResolveThroughTheDispatchEngine) {
#ifndef MURAVEL_HAVE_DISPATCH
    // A build without the macro reports the test as skipped instead of passed.
    GTEST_SKIP() << "the dispatch engine is not in muravel_com yet";
#else
    // "SaveFrame" is 200 wherever it is; an extension reaches its base's members.
    struct TCase {
        const IID* iid;
        const char16_t* name;
        MEMBERID expected;
    };
    // The lower-case "saveframe" requires matching without regard to case. "Duration" asked of
    // IVideoConverter4 covers a property found by its bare name, without the get_ prefix.
    const TCase cases[] = {
        {&IID_IVideoConverter2, u"SaveFrame", 200},
        {&IID_IVideoConverter3, u"saveframe", 200},
        {&IID_IAudioTrackExtractor, u"SaveFrame", 200},
        {&IID_IVideoConverter4, u"AddOutputVideoFormat", 700},
        {&IID_IVideoConverter4, u"Duration", 4},
        {&IID_IAVInformationExtractor2, u"GetCodecName", 512},
    };
    for (const TCase& c : cases) {
        TInfoPtr info(contract::GetTypeInfoOfInterface(*c.iid));
        ASSERT_TRUE(info);
        // LPOLESTR points to writable characters, so the literal is copied into a string that
        // outlives the call.
        std::u16string name(c.name);
        LPOLESTR names[] = {name.data()};
        MEMBERID id = 0;
        EXPECT_EQ(info->GetIDsOfNames(names, 1, &id), S_OK);
        EXPECT_EQ(id, c.expected);
    }
#endif
}

}  // namespace
