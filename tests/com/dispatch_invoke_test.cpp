// InvokeMember over the hand-written test interface: argument order, conversions, [out] and
// [out, retval] parameters, records, property put, and every refusal with its position.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <initializer_list>
#include <vector>

#include "com/dispatch.h"
#include "com/record_info.h"
#include "com/test_subject.h"
#include "com/test_variant.h"

namespace {

using test::Describe;
using test::Var;

// Drives InvokeMember with hand-built DISPPARAMS and checks three things: the HRESULT, the
// argument position reported on a refusal, and what the test subject recorded. Most calls go
// through the fixture's Call, which takes arguments in declaration order and reverses them; the
// table tests build DISPPARAMS themselves. The subject appends a text entry to its calls string
// for many members, so an empty string after a refusal shows that nothing ran. The fixture's
// result is cleared by Call before each invocation, while argErr keeps its value until something
// writes it.
constexpr com::TDispatchRules kRules{true, true, true};

struct Invoke : ::testing::Test {
    test::CSubject subject;
    Var result;
    // A position no argument list here can have, so an expected 0 has to be written by the call.
    UINT argErr = 999;

    // The arguments in declaration order; DISPPARAMS gets them last first. They stay the test's.
    HRESULT Call(DISPID dispid, WORD flags, std::initializer_list<VARIANT> args,
                 std::vector<DISPID> named = {},
                 const com::TInterfaceDesc& face = test::kSubject2Face,
                 com::TDispatchRules rules = kRules) {
        // Shallow copies: the reversed array owns nothing and must not be cleared. For Configure,
        // width ends up at index 4 and enabled at index 0.
        std::vector<VARIANT> reversed(args.begin(), args.end());
        std::reverse(reversed.begin(), reversed.end());
        DISPPARAMS params{reversed.data(), named.data(), static_cast<UINT>(reversed.size()),
                          static_cast<UINT>(named.size())};
        // Releases the string or record of the previous call, and makes a later VT_EMPTY check
        // speak of this call alone.
        VariantClear(&result);
        return com::InvokeMember(face, rules, static_cast<test::ITestSubject2*>(&subject), dispid,
                                 flags, &params, &result, nullptr, &argErr);
    }

    // The variant owns neither the record nor a reference to its information, so it must not be
    // passed to VariantClear. The description is chosen separately from the point, which lets a
    // test build a mismatched pair.
    static VARIANT PointRecord(test::TPoint& point, const com::TRecordDesc& desc) {
        IRecordInfo* info = com::GetRecordInfo(desc);
        info->Release();  // process lifetime: the variant below only borrows it
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_RECORD;
        v.brecVal.pvRecord = &point;
        v.brecVal.pRecInfo = info;
        return v;
    }
};

TEST_F(Invoke, InArgumentsAreConvertedToTheirDeclaredTypes) {
    Var ann(test::Str(u"Ann"));
    ASSERT_EQ(Call(1, DISPATCH_METHOD, {ann.v}), S_OK);
    EXPECT_EQ(subject.lastName, ann.v.bstrVal);  // of the right type: lent as it is
    Var number(test::I4(25));
    ASSERT_EQ(Call(1, DISPATCH_METHOD, {number.v}), S_OK);
    VARIANT byReference = test::RefTo(ann.v);
    ASSERT_EQ(Call(1, DISPATCH_METHOD, {byReference}), S_OK);
    // The number 2.5 arrives as 2, because halves round to the even neighbour, and an empty
    // variant arrives as 0.
    Var text25(test::Str(u"25")), real(test::R8(2.5)), empty;
    ASSERT_EQ(Call(2, DISPATCH_METHOD, {text25.v}), S_OK);
    ASSERT_EQ(Call(2, DISPATCH_METHOD, {real.v}), S_OK);
    ASSERT_EQ(Call(2, DISPATCH_METHOD, {empty.v}), S_OK);
    EXPECT_EQ(subject.calls,
              "Greet(Ann) Greet(25) Greet(Ann) SetCount(25) SetCount(2) SetCount(0) ");
    EXPECT_EQ(result.v.vt, VT_EMPTY);  // no [out, retval]

    // Five parameters, each converted: the first argument is the last of rgvarg.
    Var width(test::Str(u"640")), depth(test::R8(2.0)), rate(test::I4(30)), label(test::I2(7)),
        enabled(test::Str(u"True"));
    ASSERT_EQ(Call(7, DISPATCH_METHOD, {width.v, depth.v, rate.v, label.v, enabled.v}), S_OK);
    // The string still holds the six earlier calls, so the comparison starts at the last
    // Configure. The text "True" arrives as -1, the value of VARIANT_TRUE.
    EXPECT_EQ(subject.calls.substr(subject.calls.rfind("Configure")), "Configure(640,2,30,7,-1) ");
}

TEST_F(Invoke, ConversionFailuresReportTheArgumentsPositionInRgvarg) {
    struct Row {
        DISPID dispid;
        // Plain function pointers, so the table owns no strings; each row makes its arguments
        // afresh when it runs.
        std::vector<VARIANT (*)()> args;
        UINT argErr;
    };
    const auto ok = [] { return test::I4(1); };
    const auto bad = [] { return test::Str(u"abc"); };
    const auto huge = [] { return test::R8(1e10); };  // an overflow is a mismatch here
    // The expected position is the argument count minus one minus the declaration index. With five
    // arguments a bad first one is reported at 4, a bad second one at 3 and a bad last one at 0.
    const Row rows[] = {
        {2, {bad}, 0},
        {2, {huge}, 0},
        {7, {bad, ok, ok, ok, ok}, 4},
        {7, {ok, ok, bad, ok, ok}, 2},
        {7, {ok, ok, ok, ok, bad}, 0},
        {7, {ok, huge, ok, ok, ok}, 3},  // 1e10 does not fit the I2 depth
        {5, {bad, ok}, 1},               // the list; the record is checked after it
        {5, {ok, ok}, 0},                // an I4 where a record belongs
        {6, {ok}, 0},                    // an [out] passed by value
    };
    for (const Row& row : rows) {
        // A deque adds elements at its end without moving those already there. It owns the values,
        // and the vector below holds shallow copies that are valid while it lives.
        std::deque<Var> owned;
        for (auto make : row.args) owned.emplace_back(make());
        std::vector<VARIANT> reversed;
        for (auto it = owned.rbegin(); it != owned.rend(); ++it) reversed.push_back(it->v);
        DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
        // Reset for each row, so that the position left by the previous row cannot satisfy the
        // check.
        argErr = 999;
        EXPECT_EQ(com::InvokeMember(test::kSubject2Face, kRules, &subject, row.dispid,
                                    DISPATCH_METHOD, &params, &result, nullptr, &argErr),
                  DISP_E_TYPEMISMATCH)
            << row.dispid;
        EXPECT_EQ(argErr, row.argErr) << row.dispid;
    }
    EXPECT_EQ(subject.calls, "");  // nothing was called
}

TEST_F(Invoke, CountsNamedArgumentsAndUnknownMembers) {
    Var a(test::I4(1));
    struct Row {
        const char* what;
        DISPID dispid;
        WORD flags;
        unsigned count;
        std::vector<DISPID> named;
        HRESULT hr;
    };
    // The rows also fix which refusal wins. Six arguments to the unknown member 999 give
    // DISP_E_BADPARAMCOUNT, while none give DISP_E_MEMBERNOTFOUND. A property put needs exactly
    // one argument named DISPID_PROPERTYPUT: a missing name, another name and an extra argument
    // each have their own error. A retval is not counted as an argument, so passing one for it is
    // one too many.
    const Row rows[] = {
        {"six arguments", 7, DISPATCH_METHOD, 6, {}, DISP_E_BADPARAMCOUNT},
        {"six to an unknown member", 999, DISPATCH_METHOD, 6, {}, DISP_E_BADPARAMCOUNT},
        {"four of five", 7, DISPATCH_METHOD, 4, {}, DISP_E_BADPARAMCOUNT},
        {"none of one", 2, DISPATCH_METHOD, 0, {}, DISP_E_BADPARAMCOUNT},
        {"an argument for the retval", 3, DISPATCH_PROPERTYGET, 1, {}, DISP_E_BADPARAMCOUNT},
        {"one of two with a retval", 8, DISPATCH_METHOD, 1, {}, DISP_E_BADPARAMCOUNT},
        {"named on a method", 2, DISPATCH_METHOD, 1, {0}, DISP_E_NONAMEDARGS},
        {"put's name on a method", 2, DISPATCH_METHOD, 1, {DISPID_PROPERTYPUT}, DISP_E_NONAMEDARGS},
        {"put with another name", 4, DISPATCH_PROPERTYPUT, 1, {0}, DISP_E_NONAMEDARGS},
        {"put with two names",
         4,
         DISPATCH_PROPERTYPUT,
         2,
         {DISPID_PROPERTYPUT, 0},
         DISP_E_NONAMEDARGS},
        {"put without its name", 4, DISPATCH_PROPERTYPUT, 1, {}, DISP_E_PARAMNOTOPTIONAL},
        {"put with two arguments",
         4,
         DISPATCH_PROPERTYPUT,
         2,
         {DISPID_PROPERTYPUT},
         DISP_E_BADPARAMCOUNT},
        {"unknown DISPID", 999, DISPATCH_METHOD, 0, {}, DISP_E_MEMBERNOTFOUND},
        {"method as a get", 2, DISPATCH_PROPERTYGET, 1, {}, DISP_E_MEMBERNOTFOUND},
        {"get as a method", 3, DISPATCH_METHOD, 0, {}, DISP_E_MEMBERNOTFOUND},
        {"put of a get-only",
         3,
         DISPATCH_PROPERTYPUT,
         1,
         {DISPID_PROPERTYPUT},
         DISP_E_MEMBERNOTFOUND},
        {"put on a method",
         2,
         DISPATCH_PROPERTYPUT,
         1,
         {DISPID_PROPERTYPUT},
         DISP_E_MEMBERNOTFOUND},
        {"no flags", 2, 0, 1, {}, DISP_E_MEMBERNOTFOUND},
    };
    for (const Row& row : rows) {
        // The same I4 fills each slot, so the order does not matter, and copying it shares no
        // resource.
        std::vector<VARIANT> args(row.count, a.v);
        std::vector<DISPID> named = row.named;
        DISPPARAMS params{args.data(), named.data(), row.count, static_cast<UINT>(named.size())};
        EXPECT_EQ(com::InvokeMember(test::kSubject2Face, kRules, &subject, row.dispid, row.flags,
                                    &params, &result, nullptr, &argErr),
                  row.hr)
            << row.what;
    }
    EXPECT_EQ(subject.calls, "");
    // A null DISPPARAMS is refused as an invalid argument even though member 2 exists.
    EXPECT_EQ(com::InvokeMember(test::kSubject2Face, kRules, &subject, 2, DISPATCH_METHOD, nullptr,
                                &result, nullptr, &argErr),
              E_INVALIDARG);
}

TEST_F(Invoke, PropertyGetAndPut) {
    ASSERT_EQ(Call(3, DISPATCH_PROPERTYGET, {}), S_OK);
    EXPECT_EQ(Describe(S_OK, result.v), "R8:0.75");
    ASSERT_EQ(Call(3, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}), S_OK);  // as scripts ask
    EXPECT_EQ(Describe(S_OK, result.v), "R8:0.75");

    Var title(test::I4(2024));  // converted to text
    // The new value has to carry the name DISPID_PROPERTYPUT; without it the put is refused.
    ASSERT_EQ(Call(4, DISPATCH_PROPERTYPUT, {title.v}, {DISPID_PROPERTYPUT}), S_OK);
    EXPECT_EQ(subject.title, u"2024");
    ASSERT_EQ(Call(4, DISPATCH_PROPERTYGET, {}), S_OK);
    EXPECT_EQ(Describe(S_OK, result.v), "BSTR:2024");  // the result owns the string

    // Without a place for the result the string is freed (ASan tells).
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(com::InvokeMember(test::kSubjectFace, kRules, &subject, 4, DISPATCH_PROPERTYGET,
                                &none, nullptr, nullptr, nullptr),
              S_OK);
}

TEST_F(Invoke, OutParametersAreWrittenThroughTheirReferences) {
    // A value the member does not write, so the change to SHADE_DARK is visible.
    LONG shade = -1;
    VARIANT shadeRef;
    VariantInit(&shadeRef);
    shadeRef.vt = VT_BYREF | VT_I4;
    shadeRef.plVal = &shade;
    ASSERT_EQ(Call(6, DISPATCH_METHOD, {shadeRef}), S_OK);
    EXPECT_EQ(shade, test::SHADE_DARK);

    // Through a referenced VARIANT, whose old value is freed.
    Var holder(test::Str(u"old"));
    VARIANT holderRef;
    VariantInit(&holderRef);
    holderRef.vt = VT_BYREF | VT_VARIANT;
    holderRef.pvarVal = &holder.v;
    ASSERT_EQ(Call(6, DISPATCH_METHOD, {holderRef}), S_OK);
    EXPECT_EQ(Describe(S_OK, holder.v), "I4:2");

    // An [in] argument of another type is converted, but a reference for an [out] has to point to
    // the declared type or to a VARIANT. An I2 reference is therefore refused for this I4.
    SHORT wrong = 0;
    VARIANT wrongRef;
    VariantInit(&wrongRef);
    wrongRef.vt = VT_BYREF | VT_I2;
    wrongRef.piVal = &wrong;
    EXPECT_EQ(Call(6, DISPATCH_METHOD, {wrongRef}), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 0u);
    VARIANT nullRef;
    VariantInit(&nullRef);
    nullRef.vt = VT_BYREF | VT_I4;
    EXPECT_EQ(Call(6, DISPATCH_METHOD, {nullRef}), DISP_E_TYPEMISMATCH);

    // [in], [out] BSTR, [out] float and [out, retval] int together.
    Var number(test::Str(u"7"));
    // Starts as null and receives a string that the test then owns and has to free.
    BSTR text = nullptr;
    VARIANT textRef;
    VariantInit(&textRef);
    textRef.vt = VT_BYREF | VT_BSTR;
    textRef.pbstrVal = &text;
    Var half;
    VARIANT halfRef;
    VariantInit(&halfRef);
    halfRef.vt = VT_BYREF | VT_VARIANT;
    halfRef.pvarVal = &half.v;
    // The retval is not among the arguments. An input of 7 gives the text "n=7", the half 3.5 and,
    // in the result, the double 14.
    ASSERT_EQ(Call(8, DISPATCH_METHOD, {number.v, textRef, halfRef}), S_OK);
    EXPECT_EQ(com::BstrView(text), u"n=7");
    EXPECT_EQ(Describe(S_OK, half.v), "R4:3.5");
    EXPECT_EQ(Describe(S_OK, result.v), "INT:14");

    // A failing member: its HRESULT as it is, and nothing written through the references.
    SysFreeString(text);
    // Set back to null, so that the check after the failing call would notice a written string.
    // The variant half keeps 3.5 from the call before for the same purpose.
    text = nullptr;
    // The value converts without trouble; it is the member itself that rejects it.
    Var tooBig(test::UI4(5000));
    EXPECT_EQ(Call(8, DISPATCH_METHOD, {tooBig.v, textRef, halfRef}), E_INVALIDARG);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(Describe(S_OK, half.v), "R4:3.5");
    EXPECT_EQ(Call(10, DISPATCH_METHOD, {}), E_ACCESSDENIED);
}

TEST_F(Invoke, RecordsByValueAndAsResult) {
    test::TPoint point{3, 4, 0.5};
    VARIANT record = PointRecord(point, test::kPointRecord);
    Var list(test::I4(9));
    ASSERT_EQ(Call(5, DISPATCH_METHOD, {list.v, record}), S_OK);
    // Shares the record and its information with the variant it is copied from; only the type tag
    // changes.
    VARIANT recordRef = record;
    recordRef.vt = VT_BYREF | VT_RECORD;
    ASSERT_EQ(Call(5, DISPATCH_METHOD, {list.v, recordRef}), S_OK);
    EXPECT_EQ(subject.calls, "AddPoint(9,3,4) AddPoint(9,3,4) ");

    // A record of another type, and one without its data.
    test::TSample sample{};
    VARIANT other = PointRecord(point, test::kSampleRecord);
    // Replaces the point, so that data and description agree and the mismatch lies only between
    // the sample type and the declared one.
    other.brecVal.pvRecord = &sample;
    EXPECT_EQ(Call(5, DISPATCH_METHOD, {list.v, other}), DISP_E_TYPEMISMATCH);
    // The record is the last of two parameters, hence position 0.
    EXPECT_EQ(argErr, 0u);
    VARIANT empty = record;
    empty.brecVal.pvRecord = nullptr;
    EXPECT_EQ(Call(5, DISPATCH_METHOD, {list.v, empty}), DISP_E_TYPEMISMATCH);

    // The [out, retval] record is made by the record information and owned by the result.
    Var index(test::I4(6));
    ASSERT_EQ(Call(9, DISPATCH_METHOD, {index.v}), S_OK);
    ASSERT_EQ(result.v.vt, VT_RECORD);
    IRecordInfo* info = com::GetRecordInfo(test::kPointRecord);
    EXPECT_TRUE(info->IsMatchingType(result.v.brecVal.pRecInfo));
    // Points into the record owned by the result, so it has to be read before the next Call clears
    // that result.
    const auto* made = static_cast<const test::TPoint*>(result.v.brecVal.pvRecord);
    EXPECT_EQ(made->nX, 6);
    EXPECT_EQ(made->nY, 60);
    Var field;
    ASSERT_EQ(info->GetField(result.v.brecVal.pvRecord, u"nY", &field), S_OK);
    EXPECT_EQ(Describe(S_OK, field.v), "I4:60");
    info->Release();

    Var negative(test::I4(-1));  // the member fails: the record it was given goes again
    EXPECT_EQ(Call(9, DISPATCH_METHOD, {negative.v}), E_INVALIDARG);
    EXPECT_EQ(result.v.vt, VT_EMPTY);
}

TEST_F(Invoke, BaseMembersFollowTheRules) {
    Var factor(test::Str(u"1.5"));
    Var scaled;
    VARIANT scaledRef;
    VariantInit(&scaledRef);
    scaledRef.vt = VT_BYREF | VT_VARIANT;
    scaledRef.pvarVal = &scaled.v;
    ASSERT_EQ(Call(20, DISPATCH_METHOD, {factor.v, scaledRef}), S_OK);
    EXPECT_EQ(Describe(S_OK, scaled.v), "R8:4.5");

    Var name(test::Str(u"Bo"));
    // With the first rule off, a member inherited from the base description is not found; the same
    // call with the rule on succeeds.
    EXPECT_EQ(Call(1, DISPATCH_METHOD, {name.v}, {}, test::kSubject2Face, {false, true, true}),
              DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(Call(1, DISPATCH_METHOD, {name.v}, {}, test::kSubject2Face, {true, true, true}),
              S_OK);
    // The base description does not know member 20, although the object behind it implements it.
    EXPECT_EQ(Call(20, DISPATCH_METHOD, {factor.v, scaledRef}, {}, test::kSubjectFace),
              DISP_E_MEMBERNOTFOUND);
    // One entry for three Greet and Scale attempts after the first: the refused calls left none,
    // and the successful Scale does not record itself.
    EXPECT_EQ(subject.calls, "Greet(Bo) ");
}

}  // namespace
