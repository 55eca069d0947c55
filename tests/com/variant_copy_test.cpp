// VariantCopy, VariantCopyInd and VariantClear with strings, interfaces and records; ASan
// reports any string or record they lose.

#include <gtest/gtest.h>

#include "com/record_info.h"
#include "com/test_records.h"
#include "com/test_variant.h"

namespace {

using test::Describe;
using test::Var;

// Counts its references.
struct CCounted final : IUnknown {
    // Starts at 1 for the test's own reference, as a COM object does when it is created, so a
    // balanced test ends at 1 and not at 0.
    ULONG references = 1;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    // Does not delete at zero: the object is a local of the test, and its count is still read
    // after the variants have let go of it.
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
};

// Builds a VT_RECORD variant that owns the record, the label inside it and the reference to its
// IRecordInfo. The caller must clear it, which the test does by handing it to a Var.
VARIANT SampleRecord(LONG id, const char16_t* label) {
    IRecordInfo* info = com::GetRecordInfo(test::kSampleRecord);
    auto* sample = static_cast<test::TSample*>(info->RecordCreate());
    sample->nId = id;
    sample->bstrLabel = SysAllocString(label);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_RECORD;
    v.brecVal.pvRecord = sample;
    v.brecVal.pRecInfo = info;  // the variant owns the reference
    return v;
}

// Casts without looking at vt, so call it only on a variant known to hold a TSample; the tests
// assert VT_RECORD on a copy first.
const test::TSample& SampleOf(const VARIANT& v) {
    return *static_cast<const test::TSample*>(v.brecVal.pvRecord);
}

TEST(VariantCopy, StringsAreCopiedAndTheOldValueFreed) {
    const char16_t withNul[] = {u'a', u'\0', u'b'};
    // The length 3 is given explicitly because a view made from the pointer alone would stop at
    // the embedded NUL and see just "a".
    Var source(test::Str(std::u16string_view(withNul, 3)));
    Var dest(test::Str(u"old"));
    ASSERT_EQ(VariantCopy(&dest, &source), S_OK);
    // Two pointers mean two strings; with a shared one, clearing both variants would free it
    // twice.
    EXPECT_NE(dest.v.bstrVal, source.v.bstrVal);
    EXPECT_EQ(com::BstrView(dest.v.bstrVal), std::u16string_view(withNul, 3));
    EXPECT_EQ(VariantCopy(&dest, &dest), S_OK);  // itself: nothing happens
    // Clearing the destination before reading the source would have freed this string, since here
    // they are the same variant.
    EXPECT_EQ(com::BstrView(dest.v.bstrVal).size(), 3u);

    Var nullString;
    nullString.v.vt = VT_BSTR;  // a null BSTR is the empty string
    ASSERT_EQ(VariantCopy(&dest, &nullString), S_OK);
    EXPECT_EQ(dest.v.vt, VT_BSTR);
    EXPECT_EQ(dest.v.bstrVal, nullptr);
}

// The first half covers an interface pointer, where a copy adds a reference; the second a VT_BYREF
// value, where a copy repeats the address.
TEST(VariantCopy, InterfacesAreCountedAndReferencesShared) {
    CCounted object;
    {
        Var source;
        source.v.vt = VT_UNKNOWN;
        source.v.punkVal = &object;
        object.AddRef();
        Var copy;
        ASSERT_EQ(VariantCopy(&copy, &source), S_OK);
        // One reference from the start, one added for source and one that VariantCopy took for
        // copy: 1 + 1 + 1 = 3.
        EXPECT_EQ(object.references, 3u);
    }
    // Both Vars have gone out of scope and each gave back one reference: 3 - 2 = 1.
    EXPECT_EQ(object.references, 1u);

    LONG target = 5;
    VARIANT reference;
    VariantInit(&reference);
    reference.vt = VT_BYREF | VT_I4;
    reference.plVal = &target;
    Var copy;
    ASSERT_EQ(VariantCopy(&copy, &reference), S_OK);
    EXPECT_EQ(copy.v.vt, VT_BYREF | VT_I4);
    EXPECT_EQ(copy.v.plVal, &target);
    EXPECT_EQ(VariantClear(&copy), S_OK);  // a reference owns nothing
    EXPECT_EQ(target, 5);
}

TEST(VariantCopy, RecordsAreCopiedThroughTheirRecordInfo) {
    Var source(SampleRecord(9, u"nine"));
    // Starts out as a string, so the copy has to free a value of another type before it stores the
    // record.
    Var copy(test::Str(u"replaced"));
    ASSERT_EQ(VariantCopy(&copy, &source), S_OK);
    ASSERT_EQ(copy.v.vt, VT_RECORD);
    EXPECT_NE(copy.v.brecVal.pvRecord, source.v.brecVal.pvRecord);
    EXPECT_EQ(SampleOf(copy.v).nId, 9);
    // The copy must be deep: a record copied byte by byte would share the label, and clearing both
    // variants would free it twice.
    EXPECT_NE(SampleOf(copy.v).bstrLabel, SampleOf(source.v).bstrLabel);
    EXPECT_EQ(com::BstrView(SampleOf(copy.v).bstrLabel), u"nine");
    // Compares the described type and not the pointers, so the copy may hold another IRecordInfo
    // object for the same record.
    EXPECT_TRUE(copy.v.brecVal.pRecInfo->IsMatchingType(source.v.brecVal.pRecInfo));
    EXPECT_EQ(VariantClear(&copy), S_OK);
    EXPECT_EQ(copy.v.vt, VT_EMPTY);

    // By reference: VariantCopyInd makes an owned copy of the referenced record.
    VARIANT reference = test::RefTo(source.v);
    ASSERT_EQ(VariantCopyInd(&copy, &reference), S_OK);
    ASSERT_EQ(copy.v.vt, VT_RECORD);
    EXPECT_NE(copy.v.brecVal.pvRecord, source.v.brecVal.pvRecord);
    EXPECT_EQ(com::BstrView(SampleOf(copy.v).bstrLabel), u"nine");

    Var noInfo;
    noInfo.v.vt = VT_RECORD;
    // A record can be copied only through its IRecordInfo, and this variant has just the type set,
    // so the call is refused.
    EXPECT_EQ(VariantCopy(&copy, &noInfo), E_INVALIDARG);
}

TEST(VariantCopyInd, DereferencesOneLevel) {
    Var text(test::Str(u"shared"));
    VARIANT reference = test::RefTo(text.v);
    Var copy;
    ASSERT_EQ(VariantCopyInd(&copy, &reference), S_OK);
    EXPECT_EQ(Describe(S_OK, copy.v), "BSTR:shared");
    EXPECT_NE(copy.v.bstrVal, text.v.bstrVal);

    VARIANT throughVariant;
    VariantInit(&throughVariant);
    // The reference is to a whole VARIANT, and the type of that inner variant decides the type of
    // the result, here VT_BSTR.
    throughVariant.vt = VT_BYREF | VT_VARIANT;
    throughVariant.pvarVal = &text.v;
    ASSERT_EQ(VariantCopyInd(&copy, &throughVariant), S_OK);
    EXPECT_EQ(Describe(S_OK, copy.v), "BSTR:shared");

    // Into the very VARIANT it refers to.
    ASSERT_EQ(VariantCopyInd(&text, &throughVariant), S_OK);
    EXPECT_EQ(Describe(S_OK, text.v), "BSTR:shared");

    VARIANT twice;
    VariantInit(&twice);
    twice.vt = VT_BYREF | VT_VARIANT;
    twice.pvarVal = &reference;
    // The chain is twice, reference, text. Following one level ends at a variant that is itself a
    // reference, and this is refused instead of followed further.
    EXPECT_EQ(VariantCopyInd(&copy, &twice), E_INVALIDARG);
}

TEST(VariantClear, KnownAndUnknownTypes) {
    Var text(test::Str(u"freed"));
    EXPECT_EQ(VariantClear(&text), S_OK);
    EXPECT_EQ(text.v.vt, VT_EMPTY);
    // VT_VARIANT is refused here because it stands without VT_BYREF, and the array although its
    // element type VT_I4 is a known one.
    for (VARTYPE bad :
         {VARTYPE{0x7FF}, VARTYPE{VT_ARRAY | VT_I4}, VARTYPE{VT_VARIANT}, VARTYPE{15}}) {
        VARIANT v;
        VariantInit(&v);
        v.vt = bad;
        EXPECT_EQ(VariantClear(&v), DISP_E_BADVARTYPE) << bad;
        Var copy;
        EXPECT_EQ(VariantCopy(&copy, &v), DISP_E_BADVARTYPE) << bad;
    }
    EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

}  // namespace
