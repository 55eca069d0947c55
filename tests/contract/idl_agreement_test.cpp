// The C++ contract headers against the IDL where the compiler cannot check them: each member's
// vtable slot, read from its member pointer. (Signatures, GUIDs, enumerator values and record
// layouts are static_asserts in the generated tables.) Then the contract's telling cases.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "com/typeinfo_types.h"
#include "contract/contract_idl.h"
#include "contract/muravel_type_info.h"
#include "contract/slot_probe.h"
#include "muravel/guids.h"

namespace {

using contract_test::GuidOf;
using contract_test::MuravelIdl;

// The probes come from the C++ headers through member pointers and the expected slots from the
// IDL, so a member moved in one of them alone shows up as a difference.
TEST(IdlAgreement, EveryMemberSitsInItsIdlSlotInTheCppInterface) {
    const std::vector<contract::TSlotProbe> probes = contract::SlotProbes();
    std::size_t idlMembers = 0;
    for (const idl::Interface& face : MuravelIdl().interfaces) idlMembers += face.members.size();
    // The loop below sees only the probes that exist; without this count a member that has no
    // probe would pass unnoticed. Each interface contributes its own members, not the inherited
    // ones.
    EXPECT_EQ(probes.size(), idlMembers);
    // The IDL slot is converted to long because cppSlot may be -1, for a pointer that is not to a
    // virtual function of the primary vtable; that must count as a mismatch.
    for (const contract::TSlotProbe& probe : probes)
        EXPECT_EQ(probe.cppSlot, static_cast<long>(probe.idlSlot))
            << probe.face << "::" << probe.member;
}

TEST(IdlAgreement, GeneratedTablesDescribeEveryIdlInterface) {
    const com::TLibraryDesc& lib = contract::kMuravelLibrary;
    // With equal counts and each IDL interface found below, the tables have neither a missing
    // interface nor an extra one.
    ASSERT_EQ(lib.interfaceCount, MuravelIdl().interfaces.size());
    for (const idl::Interface& face : MuravelIdl().interfaces) {
        SCOPED_TRACE(face.name);
        // Interfaces are looked up by GUID, so their order in the tables is free. Members are
        // compared by index and must stand in IDL order.
        const com::TInterfaceDesc* desc = contract::FindInterfaceDesc(GuidOf(face.uuid));
        ASSERT_NE(desc, nullptr);
        // Must stop the test when it fails, since the loop below indexes both member lists with
        // the same i.
        ASSERT_EQ(desc->memberCount, face.members.size());
        // A null base in the tables stands for IDispatch; an interface derived from another one of
        // the library must point to its description.
        EXPECT_EQ(desc->base == nullptr, face.base == "IDispatch");
        for (unsigned i = 0; i < desc->memberCount; ++i) {
            EXPECT_EQ(desc->members[i].slot, face.members[i].slot);
            EXPECT_EQ(desc->members[i].dispid, face.members[i].dispid);
            EXPECT_NE(desc->members[i].call, nullptr);
        }
    }
}

// Where a member sits, by interface: its DISPID and its slot.
struct TPlace {
    const char* face;
    const char* member;
    long dispid;
    // Counted from the start of the vtable: IUnknown takes slots 0 to 2 and IDispatch 3 to 6, so
    // the first slot of the contract's own members is 7.
    unsigned slot;
};

class ContractPlaces : public testing::TestWithParam<TPlace> {};

// Checks the written numbers twice, against the parsed IDL and against what ITypeInfo reports, so
// an error that both share is still caught.
TEST_P(ContractPlaces, MatchTheIdlAndTheTypeInformation) {
    const TPlace& place = GetParam();
    const idl::Interface* face = MuravelIdl().FindInterface(place.face);
    ASSERT_NE(face, nullptr);
    const idl::Member* found = nullptr;
    // Searches the interface's own members only, so a TPlace has to name the interface that
    // declares the member, not one that inherits it.
    for (const idl::Member& m : face->members)
        if (m.name == place.member) found = &m;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->dispid, place.dispid);
    EXPECT_EQ(found->slot, place.slot);

    ITypeInfo* info = contract::GetTypeInfoOfInterface(GuidOf(face->uuid));
    ASSERT_NE(info, nullptr);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    bool seen = false;
    for (UINT i = 0; i < attr->cFuncs; ++i) {
        FUNCDESC* fd = nullptr;
        ASSERT_EQ(info->GetFuncDesc(i, &fd), S_OK);
        if (fd->memid == place.dispid) {
            seen = true;
            // oVft is a byte offset: with 8-byte pointers slot 40 becomes 320.
            EXPECT_EQ(fd->oVft, static_cast<SHORT>(place.slot * sizeof(void*)));
        }
        info->ReleaseFuncDesc(fd);
    }
    info->ReleaseTypeAttr(attr);
    info->Release();
    // Without this a member missing from the type information would pass, as the comparison in the
    // loop would never run.
    EXPECT_TRUE(seen);
}

// SaveFrame keeps DISPID 200 in three interfaces but sits in slots 25, 39 and 37, and three
// extensions of IVideoConverter3 each start at slot 40. A lookup that mixes up interfaces fails on
// these.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, ContractPlaces,
    testing::Values(TPlace{"IVideoConverter2", "SaveFrame", 200, 25},
                    TPlace{"IVideoConverter3", "SaveFrame", 200, 39},
                    TPlace{"IAudioTrackExtractor", "SaveFrame", 200, 37},
                    TPlace{"IVideoConverter4", "AddOutputVideoFormat", 700, 40},
                    TPlace{"IVideoConverter5", "GetTimeProcessedEx", 800, 40},
                    TPlace{"IVideoConverter6", "SetExtendedVideoOptions", 820, 40},
                    TPlace{"IVideoConverter6", "SetExVideoOptions", 823, 43},
                    TPlace{"IAVInformationExtractor2", "GetCodecName", 512, 19},
                    TPlace{"IOrvIntegrator", "SetProperty", 2, 8}),
    [](const testing::TestParamInfo<TPlace>& param) {
        // The interface is part of the name because gtest needs unique test names and SaveFrame
        // occurs three times.
        return std::string(param.param.face) + "_" + param.param.member;
    });

// The function list of a derived interface has to begin with the inherited members, so index and
// slot differ by 7: index 0 is slot 7 and index 33 is slot 40.
TEST(IdlAgreement, ExtensionsSeeTheWholeTableOfIVideoConverter3) {
    for (const IID* iid : {&IID_IVideoConverter4, &IID_IVideoConverter5, &IID_IVideoConverter6}) {
        ITypeInfo* info = contract::GetTypeInfoOfInterface(*iid);
        ASSERT_NE(info, nullptr);
        FUNCDESC* first = nullptr;
        ASSERT_EQ(info->GetFuncDesc(0, &first), S_OK);
        EXPECT_EQ(first->memid, 1);  // Save, slot 7
        EXPECT_EQ(first->oVft, static_cast<SHORT>(7 * sizeof(void*)));
        info->ReleaseFuncDesc(first);
        FUNCDESC* own = nullptr;
        ASSERT_EQ(info->GetFuncDesc(33, &own), S_OK);  // after the 33 members of slots 7-39
        EXPECT_EQ(own->oVft, static_cast<SHORT>(40 * sizeof(void*)));
        info->ReleaseFuncDesc(own);
        info->Release();
    }
}

TEST(IdlAgreement, RecordLayoutsAreTheContractOnes) {
    const idl::Record* video = MuravelIdl().FindRecord("TORVVideoStreamOptions");
    const idl::Record* audio = MuravelIdl().FindRecord("TORVAudioStreamOptions");
    ASSERT_TRUE(video && audio);
    EXPECT_EQ(video->size, 48u);
    EXPECT_EQ(audio->size, 32u);
    // Pairs of name and offset, so a field is found wherever it stands in the list, but only
    // together with the right offset.
    std::set<std::pair<std::string, std::size_t>> videoFields;
    for (const idl::Field& f : video->fields) videoFields.emplace(f.name, f.offset);
    EXPECT_TRUE(videoFields.count({"dFrameRate", 24}));
    EXPECT_TRUE(videoFields.count({"nFormatType", 40}));
    // The generated descriptions must give the same sizes as the IDL parser computed above.
    EXPECT_EQ(contract::kTORVVideoStreamOptions.size, 48u);
    EXPECT_EQ(contract::kTORVAudioStreamOptions.size, 32u);
}

}  // namespace
