// The system's type information of the type library in the image (Windows) against the
// contract's tables, which our own dispatch answers from: every member of every interface has
// the same DISPID, kind, vtable slot and parameters in both; and the records the system's
// record information describes have the contract's sizes.
#include <gtest/gtest.h>

#include <string>

#include "com/contract_desc.h"
#include "com/muravel_contract.h"
#include "com/record_info.h"
#include "com/record_interface.h"
#include "com/system_type_library.h"
#include "com/typeinfo_types.h"

namespace {

// Walks the contract's tables and compares each entry with what the system's type information says
// of it. For an interface, each member is looked up by name and then matched with its function
// description; for a record, size and GUID are compared. KindOf turns the contract's member kinds
// into the system's, and Narrow makes names readable in failure messages.
std::string Narrow(const char16_t* text) {
    std::string result;
    // Each unit is cut to one char, which keeps ASCII names whole; a null text gives an empty
    // string.
    for (; text && *text; ++text) result += static_cast<char>(*text);
    return result;
}

INVOKEKIND KindOf(com::EMemberKind kind) {
    switch (kind) {
        case com::EMemberKind::kPropertyGet:
            return INVOKE_PROPERTYGET;
        case com::EMemberKind::kPropertyPut:
            return INVOKE_PROPERTYPUT;
        case com::EMemberKind::kMethod:
            break;
    }
    return INVOKE_FUNC;
}

TEST(SystemTypeInfo, EveryMemberHasTheContractsDispidKindSlotAndParameters) {
    const com::TLibraryDesc& library = contract::kMuravelLibrary;
    ASSERT_NE(com::ImageTypeLibrary(), nullptr);
    unsigned compared = 0;
    for (unsigned f = 0; f < library.interfaceCount; ++f) {
        const com::TInterfaceDesc& face = *library.interfaces[f];
        ITypeInfo* info = nullptr;
        ASSERT_EQ(com::GetImageTypeInfo(*face.iid, &info, true), S_OK) << Narrow(face.name);
        TYPEATTR* attributes = nullptr;
        ASSERT_EQ(info->GetTypeAttr(&attributes), S_OK);
        // Copied out because the attributes are given back on the next line.
        const UINT functions = attributes->cFuncs;
        info->ReleaseTypeAttr(attributes);
        for (unsigned m = 0; m < face.memberCount; ++m) {
            const com::TMemberDesc& member = face.members[m];
            const std::string where = Narrow(face.name) + "::" + Narrow(member.name);
            std::u16string name = member.name;
            LPOLESTR names[] = {name.data()};
            MEMBERID id = DISPID_UNKNOWN;
            EXPECT_EQ(info->GetIDsOfNames(names, 1, &id), S_OK) << where;
            EXPECT_EQ(id, member.dispid) << where;
            bool found = false;
            for (UINT i = 0; i < functions && !found; ++i) {
                FUNCDESC* function = nullptr;
                ASSERT_EQ(info->GetFuncDesc(i, &function), S_OK);
                // The DISPID alone is not enough: the get and the put of one property share it,
                // and only the kind tells them apart.
                if (function->memid == member.dispid && function->invkind == KindOf(member.kind)) {
                    found = true;
                    // oVft is an offset in bytes while the contract counts slots. Slot 7, the
                    // first after the seven of IDispatch, becomes 56 with 8-byte pointers.
                    EXPECT_EQ(function->oVft, static_cast<SHORT>(member.slot * sizeof(void*)))
                        << where;
                    EXPECT_EQ(function->cParams, static_cast<SHORT>(member.paramCount)) << where;
                    // Bounded by both counts, so a mismatch already reported above does not read
                    // past the shorter list.
                    for (unsigned p = 0; p < member.paramCount && p < UINT(function->cParams);
                         ++p) {
                        const VARTYPE declared = function->lprgelemdescParam[p].tdesc.vt;
                        const bool byPointer = declared == VT_PTR;
                        // Any direction other than kIn counts as out, and the system has to
                        // describe exactly those parameters as pointers.
                        const bool out = member.params[p].direction != com::EParamDirection::kIn;
                        EXPECT_EQ(byPointer, out) << where << " parameter " << p;
                    }
                }
                // Given back on every pass, whether it matched or not, since each GetFuncDesc
                // hands out a description of its own.
                info->ReleaseFuncDesc(function);
            }
            EXPECT_TRUE(found) << where;
            ++compared;
        }
        info->Release();
    }
    // Keeps the test from passing on empty or cut-down tables, where the loops would compare
    // little or nothing.
    EXPECT_GT(compared, 100u);
}

TEST(SystemTypeInfo, TheSystemsRecordInformationHasTheContractsRecords) {
    const com::TLibraryDesc& library = contract::kMuravelLibrary;
    for (unsigned r = 0; r < library.recordCount; ++r) {
        const com::TRecordDesc& record = *library.records[r];
        IRecordInfo* info = com::GetRecordInfo(record);
        ASSERT_NE(info, nullptr);
        ULONG size = 0;
        EXPECT_EQ(info->GetSize(&size), S_OK);
        // A record in a VARIANT is allocated and copied by this size, so a difference would cut
        // fields off or read beyond them.
        EXPECT_EQ(size, record.size) << Narrow(record.name);
        GUID guid{};
        EXPECT_EQ(info->GetGuid(&guid), S_OK);
        EXPECT_EQ(guid, *record.guid) << Narrow(record.name);
        info->Release();
    }
}

}  // namespace
