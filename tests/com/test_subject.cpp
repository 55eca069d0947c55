/*
 * Implements an object that records or computes simple results, and the tables through which its
 * members can be called without knowing their C++ signatures. A member row joins a name and DISPID
 * to its parameter rows and a thunk. The thunk gets the interface pointer and an array of
 * VARIANTs, reads each argument from the union field that fits its declared type, and calls the
 * virtual method. Results travel back through the same array, because out parameters are passed as
 * addresses inside its elements. The thunks check no types, so the array must already match the
 * parameter rows.
 */
#include "com/test_subject.h"

#include <cstdio>

#include "com/bstr.h"
#include "com/test_variant.h"

namespace test {

namespace {

std::string Text(BSTR text) { return Narrow(com::BstrView(text)); }

// The cast is unchecked: `face` must have been made from an ITestSubject pointer, not from some
// other interface of an object.
ITestSubject* Subject(void* face) { return static_cast<ITestSubject*>(face); }

// The thunks: one per member, taking the arguments in declaration order.
HRESULT CallGreet(void* face, VARIANT* a) { return Subject(face)->Greet(a[0].bstrVal); }
// Reads lVal whatever vt says, so the caller must first bring the argument to the VT_I4 that
// kSetCount declares.
HRESULT CallSetCount(void* face, VARIANT* a) { return Subject(face)->SetCount(a[0].lVal); }
HRESULT CallGetRatio(void* face, VARIANT* a) { return Subject(face)->get_Ratio(&a[0].dblVal); }
// The method stores a newly allocated BSTR straight into the element, and whoever owns the array
// then has to free it.
HRESULT CallGetTitle(void* face, VARIANT* a) { return Subject(face)->get_Title(&a[0].bstrVal); }
HRESULT CallPutTitle(void* face, VARIANT* a) { return Subject(face)->put_Title(a[0].bstrVal); }
// pvRecord must point to a live TPoint; it is dereferenced here and the point goes on by value.
HRESULT CallAddPoint(void* face, VARIANT* a) {
    return Subject(face)->AddPoint(a[0].lVal, *static_cast<TPoint*>(a[1].brecVal.pvRecord));
}
// The cast works because TTestShade has LONG as its underlying type, the type of lVal.
HRESULT CallGetShade(void* face, VARIANT* a) {
    return Subject(face)->GetShade(reinterpret_cast<TTestShade*>(&a[0].lVal));
}
HRESULT CallConfigure(void* face, VARIANT* a) {
    return Subject(face)->Configure(a[0].lVal, a[1].iVal, a[2].dblVal, a[3].bstrVal, a[4].boolVal);
}
HRESULT CallDescribe(void* face, VARIANT* a) {
    return Subject(face)->Describe(a[0].ulVal, &a[1].bstrVal, &a[2].fltVal, &a[3].intVal);
}
// The result is written into the caller's record, so pvRecord must already point to storage for a
// TPoint.
HRESULT CallGetPoint(void* face, VARIANT* a) {
    return Subject(face)->GetPoint(a[0].lVal, static_cast<TPoint*>(a[1].brecVal.pvRecord));
}
HRESULT CallFail(void* face, VARIANT*) { return Subject(face)->Fail(); }
// Needs the derived interface, so `face` must come from an ITestSubject2 and not just from an
// ITestSubject.
HRESULT CallScale(void* face, VARIANT* a) {
    return static_cast<ITestSubject2*>(face)->Scale(a[0].dblVal, &a[1].dblVal);
}

using com::EMemberKind;
using com::EParamDirection;
using com::TMemberDesc;
using com::TParamDesc;
constexpr auto kIn = EParamDirection::kIn;
constexpr auto kOut = EParamDirection::kOut;
constexpr auto kRetval = EParamDirection::kOutRetval;

// In these tables the order and types of the rows must agree with the indexes and union fields in
// the matching thunk: `depth` is VT_I2 and second, so CallConfigure reads a[1].iVal.
const TParamDesc kGreet[] = {{u"name", VT_BSTR, kIn, nullptr, nullptr}};
const TParamDesc kSetCount[] = {{u"count", VT_I4, kIn, nullptr, nullptr}};
const TParamDesc kGetRatio[] = {{u"pVal", VT_R8, kRetval, nullptr, nullptr}};
const TParamDesc kGetTitle[] = {{u"pVal", VT_BSTR, kRetval, nullptr, nullptr}};
const TParamDesc kPutTitle[] = {{u"value", VT_BSTR, kIn, nullptr, nullptr}};
const TParamDesc kAddPoint[] = {{u"list", VT_I4, kIn, nullptr, nullptr},
                                {u"point", VT_RECORD, kIn, &kPointRecord, nullptr}};
// An enum travels as VT_I4, with the name of its type in the last column.
const TParamDesc kGetShade[] = {{u"pShade", VT_I4, kOut, nullptr, u"TTestShade"}};
const TParamDesc kConfigure[] = {{u"width", VT_I4, kIn, nullptr, nullptr},
                                 {u"depth", VT_I2, kIn, nullptr, nullptr},
                                 {u"rate", VT_R8, kIn, nullptr, nullptr},
                                 {u"label", VT_BSTR, kIn, nullptr, nullptr},
                                 {u"enabled", VT_BOOL, kIn, nullptr, nullptr}};
const TParamDesc kDescribe[] = {{u"number", VT_UI4, kIn, nullptr, nullptr},
                                {u"pText", VT_BSTR, kOut, nullptr, nullptr},
                                {u"pHalf", VT_R4, kOut, nullptr, nullptr},
                                {u"pTwice", VT_INT, kRetval, nullptr, nullptr}};
const TParamDesc kGetPoint[] = {{u"index", VT_I4, kIn, nullptr, nullptr},
                                {u"pPoint", VT_RECORD, kRetval, &kPointRecord, nullptr}};
// The result is a plain out parameter, not a return value as pTwice is in Describe.
const TParamDesc kScale[] = {{u"factor", VT_R8, kIn, nullptr, nullptr},
                             {u"pScaled", VT_R8, kOut, nullptr, nullptr}};

// The numbers 7 to 17 follow the vtable: IUnknown takes slots 0 to 2 and IDispatch 3 to 6, so
// Greet is 7. The number after the parameter table is its row count. Title has two rows with one
// DISPID, told apart by their kind.
const TMemberDesc kSubjectMembers[] = {
    {u"Greet", 1, EMemberKind::kMethod, 7, kGreet, 1, CallGreet, nullptr},
    {u"SetCount", 2, EMemberKind::kMethod, 8, kSetCount, 1, CallSetCount, nullptr},
    {u"Ratio", 3, EMemberKind::kPropertyGet, 9, kGetRatio, 1, CallGetRatio, nullptr},
    {u"Title", 4, EMemberKind::kPropertyGet, 10, kGetTitle, 1, CallGetTitle, nullptr},
    {u"Title", 4, EMemberKind::kPropertyPut, 11, kPutTitle, 1, CallPutTitle, nullptr},
    {u"AddPoint", 5, EMemberKind::kMethod, 12, kAddPoint, 2, CallAddPoint, nullptr},
    {u"GetShade", 6, EMemberKind::kMethod, 13, kGetShade, 1, CallGetShade, nullptr},
    {u"Configure", 7, EMemberKind::kMethod, 14, kConfigure, 5, CallConfigure, nullptr},
    {u"Describe", 8, EMemberKind::kMethod, 15, kDescribe, 4, CallDescribe, nullptr},
    {u"GetPoint", 9, EMemberKind::kMethod, 16, kGetPoint, 2, CallGetPoint, nullptr},
    {u"Fail", 10, EMemberKind::kMethod, 17, nullptr, 0, CallFail, nullptr},
};
const TMemberDesc kSubject2Members[] = {
    {u"Scale", 20, EMemberKind::kMethod, 18, kScale, 2, CallScale, nullptr},
};

constexpr IID kSubjectIid = com::Guid("{5D0E1F2A-0001-4C3B-9A8D-1E2F3A4B5C6D}");
constexpr IID kSubject2Iid = com::Guid("{5D0E1F2A-0002-4C3B-9A8D-1E2F3A4B5C6D}");

}  // namespace

// The 11 counts rows, so the getter and the putter of Title count separately.
const com::TInterfaceDesc kSubjectFace = {u"ITestSubject", &kSubjectIid,    nullptr,
                                          nullptr,         kSubjectMembers, 11};
// Lists just the added member and reaches the others through the link to kSubjectFace.
const com::TInterfaceDesc kSubject2Face = {u"ITestSubject2", &kSubject2Iid,    &kSubjectFace,
                                           nullptr,          kSubject2Members, 1};

CSubject::~CSubject() = default;

// Keeps the pointer as received as well as the text, so a test can tell a lent string from a
// copied one.
HRESULT CSubject::Greet(BSTR name) {
    lastName = name;
    calls += "Greet(" + Text(name) + ") ";
    return S_OK;
}
HRESULT CSubject::SetCount(LONG count) {
    calls += "SetCount(" + std::to_string(count) + ") ";
    return S_OK;
}
HRESULT CSubject::get_Ratio(DOUBLE* pVal) {
    *pVal = 0.75;
    return S_OK;
}
// Returns a fresh copy that the caller must free, so later changes to `title` don't affect it.
HRESULT CSubject::get_Title(BSTR* pVal) {
    *pVal = SysAllocStringLen(title.data(), static_cast<UINT>(title.size()));
    return S_OK;
}
// Copies the characters, so `value` may be freed after the call.
HRESULT CSubject::put_Title(BSTR value) {
    title = com::BstrView(value);
    return S_OK;
}
HRESULT CSubject::AddPoint(LONG list, TPoint point) {
    lastPoint = point;
    calls += "AddPoint(" + std::to_string(list) + "," + std::to_string(point.nX) + "," +
             std::to_string(point.nY) + ") ";
    return S_OK;
}
HRESULT CSubject::GetShade(TTestShade* pShade) {
    *pShade = SHADE_DARK;
    return S_OK;
}
HRESULT CSubject::Configure(LONG width, SHORT depth, DOUBLE rate, BSTR label,
                            VARIANT_BOOL enabled) {
    // Longer text is cut to 159 characters. A VARIANT_TRUE in `enabled` shows as -1.
    char text[160];
    std::snprintf(text, sizeof text, "Configure(%d,%d,%g,%s,%d) ", static_cast<int>(width), depth,
                  rate, Text(label).c_str(), enabled);
    calls += text;
    return S_OK;
}
HRESULT CSubject::Describe(ULONG number, BSTR* pText, FLOAT* pHalf, INT* pTwice) {
    // Refused before any out parameter is written, so they keep what they held; 1000 itself is
    // accepted.
    if (number > 1000) return E_INVALIDARG;
    // Just the last digit is used: 42 gives "n=2", a half of 21 and a double of 84.
    const std::u16string text =
        u"n=" + std::u16string(1, static_cast<char16_t>(u'0' + number % 10));
    *pText = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    *pHalf = static_cast<FLOAT>(number) / 2;
    *pTwice = static_cast<INT>(number * 2);
    return S_OK;
}
// Index 3 gives the point {3, 30, 0.5}; a negative index leaves *pPoint untouched.
HRESULT CSubject::GetPoint(LONG index, TPoint* pPoint) {
    if (index < 0) return E_INVALIDARG;
    *pPoint = {index, index * 10, 0.5};
    return S_OK;
}
HRESULT CSubject::Fail() { return E_ACCESSDENIED; }
HRESULT CSubject::Scale(DOUBLE factor, DOUBLE* pScaled) {
    *pScaled = factor * 3;
    return S_OK;
}

}  // namespace test
