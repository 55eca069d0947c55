// IRecordInfo over record descriptions.

#include "com/record_info.h"

#include <gtest/gtest.h>

#include <string>

#include "com/test_records.h"
#include "com/test_variant.h"

namespace {

using test::Describe;
using test::TSample;
using test::Var;

// Exercises the IRecordInfo made from a record description: its metadata, its identity, the life
// cycle of records and access to their fields. The fixture holds one reference to the information
// for the sample record, and MakeSample builds records through it. Such records own their label
// string, so they have to go back through RecordDestroy. The tests check ownership by comparing
// string pointers as well as contents.
struct RecordInfo : ::testing::Test {
    IRecordInfo* info = com::GetRecordInfo(test::kSampleRecord);
    ~RecordInfo() override { info->Release(); }

    // A record made by the record information, with a label.
    TSample* MakeSample(LONG id, double weight, const char16_t* label) {
        auto* sample = static_cast<TSample*>(info->RecordCreate());
        sample->nId = id;
        sample->dWeight = weight;
        // The record takes over this string and frees it when cleared or destroyed, so it has to
        // come from the BSTR allocator.
        sample->bstrLabel = SysAllocString(label);
        return sample;
    }
};

TEST_F(RecordInfo, DescribesTheRecord) {
    com::CBstr name;
    ASSERT_EQ(info->GetName(name.Receive()), S_OK);
    EXPECT_EQ(name.View(), u"TSample");
    GUID guid{};
    ASSERT_EQ(info->GetGuid(&guid), S_OK);
    EXPECT_EQ(guid, test::kSampleGuid);
    ULONG size = 0;
    ASSERT_EQ(info->GetSize(&size), S_OK);
    EXPECT_EQ(size, sizeof(TSample));

    ULONG count = 0;
    // Without an array the call reports how many fields there are.
    ASSERT_EQ(info->GetFieldNames(&count, nullptr), S_OK);
    EXPECT_EQ(count, 3u);
    BSTR names[3] = {};
    // On input the count is the room in the array, on output the number of names written. With
    // room for two of three, the third slot stays null.
    count = 2;  // room for two
    ASSERT_EQ(info->GetFieldNames(&count, names), S_OK);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(com::BstrView(names[0]), u"nId");
    EXPECT_EQ(com::BstrView(names[1]), u"dWeight");
    EXPECT_EQ(names[2], nullptr);
    // The caller owns the names; SysFreeString accepts the null in the last slot.
    for (BSTR n : names) SysFreeString(n);

    // A non-null marker, so the check proves that the failing call sets the pointer to null.
    ITypeInfo* typeInfo = reinterpret_cast<ITypeInfo*>(1);
    EXPECT_EQ(info->GetTypeInfo(&typeInfo), E_NOTIMPL);
    EXPECT_EQ(typeInfo, nullptr);
    EXPECT_EQ(info->GetSize(nullptr), E_INVALIDARG);
}

TEST_F(RecordInfo, OneInstancePerDescriptionAndTypesMatchByGuid) {
    IRecordInfo* same = com::GetRecordInfo(test::kSampleRecord);
    // Another description with the same GUID: it gets an instance of its own, yet the two count as
    // the same type.
    IRecordInfo* again = com::GetRecordInfo(test::kSampleRecordAgain);
    IRecordInfo* point = com::GetRecordInfo(test::kPointRecord);
    EXPECT_EQ(same, info);
    EXPECT_NE(again, info);
    EXPECT_TRUE(info->IsMatchingType(same));
    EXPECT_TRUE(info->IsMatchingType(again));
    EXPECT_FALSE(info->IsMatchingType(point));
    EXPECT_FALSE(point->IsMatchingType(info));
    EXPECT_FALSE(info->IsMatchingType(nullptr));

    IUnknown* unknown = nullptr;
    ASSERT_EQ(info->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(unknown, static_cast<IUnknown*>(info));
    unknown->Release();
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(info->QueryInterface(IID_IDispatch, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    // GetRecordInfo hands out a reference each time, also when it returns an existing instance.
    for (IRecordInfo* i : {same, again, point}) i->Release();
}

TEST_F(RecordInfo, CreateCopyAndDestroyOwnTheStrings) {
    TSample* original = MakeSample(7, 2.5, u"first");
    void* copied = nullptr;
    ASSERT_EQ(info->RecordCreateCopy(original, &copied), S_OK);
    auto* copy = static_cast<TSample*>(copied);
    EXPECT_EQ(copy->nId, 7);
    EXPECT_EQ(copy->dWeight, 2.5);
    // Different pointers with equal text: the copy has its own string, so both records can be
    // destroyed.
    EXPECT_NE(copy->bstrLabel, original->bstrLabel);
    EXPECT_EQ(com::BstrView(copy->bstrLabel), u"first");

    // RecordCopy releases the string the destination held.
    TSample* other = MakeSample(1, 0, u"second");
    ASSERT_EQ(info->RecordCopy(other, copy), S_OK);
    EXPECT_EQ(com::BstrView(copy->bstrLabel), u"second");
    EXPECT_EQ(copy->nId, 1);

    // Clearing releases the label and leaves null behind, so the RecordInit that follows has no
    // string to lose.
    ASSERT_EQ(info->RecordClear(copy), S_OK);
    EXPECT_EQ(copy->bstrLabel, nullptr);
    ASSERT_EQ(info->RecordInit(copy), S_OK);
    EXPECT_EQ(copy->nId, 0);
    EXPECT_EQ(copy->dWeight, 0.0);

    auto* fresh = static_cast<TSample*>(info->RecordCreate());
    EXPECT_EQ(fresh->nId, 0);
    EXPECT_EQ(fresh->bstrLabel, nullptr);
    // Here copied and copy are the same record, so it is listed once.
    for (void* record : {static_cast<void*>(original), copied, static_cast<void*>(other),
                         static_cast<void*>(fresh)})
        EXPECT_EQ(info->RecordDestroy(record), S_OK);
    EXPECT_EQ(info->RecordDestroy(nullptr), S_OK);
    EXPECT_EQ(info->RecordCreateCopy(nullptr, &copied), E_INVALIDARG);
}

TEST_F(RecordInfo, GetAndPutFields) {
    TSample* sample = MakeSample(3, 0.5, u"label");
    Var field;
    ASSERT_EQ(info->GetField(sample, u"nId", &field), S_OK);
    EXPECT_EQ(Describe(S_OK, field.v), "I4:3");
    ASSERT_EQ(info->GetField(sample, u"DWEIGHT", &field), S_OK);  // names without regard to case
    EXPECT_EQ(Describe(S_OK, field.v), "R8:0.5");
    ASSERT_EQ(info->GetField(sample, u"bstrLabel", &field), S_OK);
    EXPECT_EQ(Describe(S_OK, field.v), "BSTR:label");
    EXPECT_NE(field.v.bstrVal, sample->bstrLabel);  // a copy
    EXPECT_EQ(info->GetField(sample, u"nothing", &field), DISP_E_UNKNOWNNAME);

    // Receives a reference into the sample instead of a value. Clearing a VT_BYREF variant frees
    // nothing, so the record remains the owner of the field.
    Var view;
    ASSERT_EQ(info->GetFieldNoCopy(sample, u"dWeight", &view, nullptr), S_OK);
    EXPECT_EQ(view.v.vt, VT_BYREF | VT_R8);
    EXPECT_EQ(view.v.pdblVal, &sample->dWeight);

    struct PutRow {
        const char16_t* field;
        VARIANT (*make)();
        HRESULT hr;
        const char* after;  // the field as GetField reads it afterwards
    };
    // The rows run in order on one record, and a failed put leaves the field alone: after 2.5 is
    // stored as 2, both "abc" and 1e10 leave 2. Overflow has its own error here, whereas
    // InvokeMember reports it as a type mismatch.
    const PutRow rows[] = {
        {u"nId", [] { return test::Str(u"25"); }, S_OK, "I4:25"},
        {u"nId", [] { return test::R8(2.5); }, S_OK, "I4:2"},
        {u"nId", [] { return test::Str(u"abc"); }, DISP_E_TYPEMISMATCH, "I4:2"},
        {u"nId", [] { return test::R8(1e10); }, DISP_E_OVERFLOW, "I4:2"},
        {u"dWeight", [] { return test::I2(-4); }, S_OK, "R8:-4"},
        {u"bstrLabel", [] { return test::I4(12); }, S_OK, "BSTR:12"},
        {u"bstrLabel", [] { return test::Str(u"next"); }, S_OK, "BSTR:next"},
    };
    for (const PutRow& row : rows) {
        // Owns the value for one row; the put does not take it over.
        Var value(row.make());
        EXPECT_EQ(info->PutField(INVOKE_PROPERTYPUT, sample, row.field, &value), row.hr)
            << test::Narrow(row.field) << " " << Describe(S_OK, value.v);
        ASSERT_EQ(info->GetField(sample, row.field, &field), S_OK);
        EXPECT_EQ(Describe(S_OK, field.v), row.after);
    }
    Var value(test::I4(1));
    // A put by reference is refused even for a field that exists and a value that fits.
    EXPECT_EQ(info->PutField(INVOKE_PROPERTYPUTREF, sample, u"nId", &value), E_INVALIDARG);
    EXPECT_EQ(info->PutField(INVOKE_PROPERTYPUT, sample, u"nope", &value), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(info->PutFieldNoCopy(INVOKE_PROPERTYPUT, sample, u"nId", &value), E_NOTIMPL);
    info->RecordDestroy(sample);
}

}  // namespace
