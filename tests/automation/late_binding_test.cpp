// The converter as a late-bound client sees it: IDispatch on each interface, type information,
// records through VT_RECORD.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com/bstr.h"
#include "com/contract_desc.h"
#include "com/muravel_contract.h"
#include "com/record_info.h"
#include "com/typeinfo_types.h"
#include "com/variant.h"
#include "converter/video_converter.h"
#include "media_fixtures.h"
#include "muravel/guids.h"
#include "platform/text.h"

namespace {

// Returns null when the object refuses `iid`. On success the caller owns the reference that
// QueryInterface added and must release it. The result passes through a void pointer, so `Face`
// has to be the interface that `iid` names or one at the start of its table; the compiler cannot
// check this.
template <typename Face>
Face* Query(IUnknown* object, REFIID iid) {
    void* face = nullptr;
    return SUCCEEDED(object->QueryInterface(iid, &face)) ? static_cast<Face*>(face) : nullptr;
}

// One converter object per test. `m_unknown` holds the first reference and `m_held` one more for
// each Dispatch call. TearDown drops the first and the destructor the rest, so the object outlives
// TearDown whenever a test asked for an IDispatch.
class LateBindingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        void* face = nullptr;
        ASSERT_EQ(CVideoConverter::CreateInstance(IID_IUnknown, &face), S_OK);
        m_unknown = static_cast<IUnknown*>(face);
    }
    void TearDown() override {
        // GoogleTest runs TearDown even after a fatal failure in SetUp, and the pointer is then
        // still null.
        if (m_unknown) m_unknown->Release();
    }
    // The pointer returned is borrowed: the fixture releases it, and a test that released it too
    // would drop one reference too many. Asking twice for the same interface holds two references.
    IDispatch* Dispatch(REFIID iid) {
        IDispatch* dispatch = Query<IDispatch>(m_unknown, iid);
        EXPECT_NE(dispatch, nullptr);
        m_held.push_back(dispatch);
        return dispatch;
    }
    void TearDownHeld() {
        for (IDispatch* d : m_held) d->Release();
        m_held.clear();
    }
    ~LateBindingTest() override { TearDownHeld(); }

    // The DISPID of `name` through `dispatch`, DISPID_UNKNOWN when not found.
    static DISPID IdOf(IDispatch* dispatch, const char16_t* name) {
        // LPOLESTR points to writable characters, so the constant name is copied into a string
        // that lives through the call.
        std::u16string text(name);
        LPOLESTR names[] = {text.data()};
        DISPID id = 0;
        // Every result other than S_OK becomes DISPID_UNKNOWN, so a test cannot tell an unknown
        // name from another failure here.
        return dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id) == S_OK ? id : DISPID_UNKNOWN;
    }

    IUnknown* m_unknown = nullptr;
    std::vector<IDispatch*> m_held;
};

TEST_F(LateBindingTest, EachInterfaceFindsItsOwnMembers) {
    struct Case {
        const IID* iid;
        const char16_t* name;
        DISPID id;  // DISPID_UNKNOWN: not found through this interface
    };
    // An id has meaning only with the interface that gave it: 1 is Save through IVideoConverter4
    // but bstrValue through IVideoConverter6. The rows also fix that case is ignored and that a
    // get_ or put_ prefix leads to the same id as the bare property name.
    const Case cases[] = {
        {&IID_IVideoConverter2, u"SaveFrame", 200},
        {&IID_IVideoConverter3, u"SaveFrame", 200},
        {&IID_IAudioTrackExtractor, u"saveframe", 200},
        {&IID_IVideoConverter, u"SaveFrame", DISPID_UNKNOWN},
        {&IID_IVideoConverter, u"Duration", 4},
        {&IID_IVideoConverter, u"get_Duration", 4},
        {&IID_IVideoConverter3, u"put_Title", 101},
        {&IID_IVideoConverter3, u"TITLE", 101},
        {&IID_IVideoConverter4, u"AddOutputVideoFormat", 700},
        {&IID_IVideoConverter4, u"Save", 1},  // through the type information, with its base
        {&IID_IVideoConverter5, u"GetTimeProcessedEx", 800},
        {&IID_IVideoConverter5, u"Save", DISPID_UNKNOWN},  // its own members only
        {&IID_IVideoConverter6, u"SetExtendedVideoOptions", 820},
        {&IID_IVideoConverter6, u"Open", DISPID_UNKNOWN},
        {&IID_IVideoConverter6, u"bstrValue", 1},
        {&IID_IOrvIntegrator, u"pstrResponce", 1},
        {&IID_IAVInformationExtractor, u"GetCodecName", DISPID_UNKNOWN},
        {&IID_IAVInformationExtractor2, u"GetCodecName", 512},
        {&IID_IAVInformationExtractor2, u"GetInputAudioStreamCount", 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::Utf16ToUtf8Lossy(c.name));
        EXPECT_EQ(IdOf(Dispatch(*c.iid), c.name), c.id);
    }
}

TEST_F(LateBindingTest, PlainIDispatchIsTheBasicConversionTable) {
    IDispatch* dispatch = Dispatch(IID_IDispatch);
    EXPECT_EQ(IdOf(dispatch, u"Open"), 2);
    EXPECT_EQ(IdOf(dispatch, u"SetTimeInterval"), 8);
    EXPECT_EQ(IdOf(dispatch, u"OriginalFileFormat"), DISPID_UNKNOWN);
    std::u16string open(u"Open"), bogus(u"Bogus");
    LPOLESTR names[] = {open.data(), bogus.data()};
    DISPID ids[2] = {};
    // One unknown name fails the whole call, although Open alone resolves to 2.
    EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 2, 0, ids), DISP_E_UNKNOWNNAME);
}

TEST_F(LateBindingTest, InvokeConvertsArgumentsAndReportsTheirPositions) {
    IDispatch* v3 = Dispatch(IID_IVideoConverter3);
    // SetOutputVideoFormat(Format, Width, Height, FrameRate, Bitrate); arguments come last first.
    VARIANT args[5];
    // A VARIANT on the stack starts with arbitrary contents; VariantInit makes it VT_EMPTY, which
    // VariantClear can take later.
    for (VARIANT& v : args) VariantInit(&v);
    // With five arguments, parameter p (from 0) sits at index 4 - p: Format at 4, Width at 3,
    // Bitrate at 0.
    args[4].vt = VT_I4, args[4].lVal = ORV_VIDEO_FORMAT_MKV;
    args[3].vt = VT_BSTR, args[3].bstrVal = SysAllocString(u"640");  // "640" becomes 640
    args[2].vt = VT_I2, args[2].iVal = 360;
    args[1].vt = VT_R4, args[1].fltVal = 25.0f;
    args[0].vt = VT_I4, args[0].lVal = 800000;
    DISPPARAMS params{args, nullptr, 5, 0};
    // No index of a five-argument call, so the 3 expected below can only have been written by
    // Invoke.
    UINT argErr = 99;
    EXPECT_EQ(v3->Invoke(6, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, &argErr),
              S_OK);
    // Reads the implementation's own fields, to show that the converted values reached the object
    // and not just that Invoke returned S_OK.
    CVideoConverter* object = CVideoConverter::FromUnknown(m_unknown);
    EXPECT_EQ(object->m_output.m_nOutputVideoFormat, ORV_VIDEO_FORMAT_MKV);
    EXPECT_EQ(object->m_output.m_nOutputVideoWidth, 640);
    EXPECT_EQ(object->m_output.m_nOutputVideoHeight, 360);

    // The caller keeps ownership of its arguments, so the old string is freed before its pointer
    // is overwritten.
    SysFreeString(args[3].bstrVal);
    args[3].bstrVal = SysAllocString(u"wide");
    EXPECT_EQ(v3->Invoke(6, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, &argErr),
              DISP_E_TYPEMISMATCH);
    // The position counts within the reversed array: index 3 is Width, the second parameter.
    EXPECT_EQ(argErr, 3u);
    VariantClear(&args[3]);

    params.cArgs = 4;
    EXPECT_EQ(v3->Invoke(6, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, &argErr),
              DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(v3->Invoke(9999, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, &argErr),
              DISP_E_MEMBERNOTFOUND);
}

TEST_F(LateBindingTest, PropertiesAndOutParametersThroughDispatch) {
    IDispatch* v3 = Dispatch(IID_IVideoConverter3);
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(u"A title");
    // A property put passes its new value as a named argument, and DISPID_PROPERTYPUT is that
    // name. The get below uses the same id, 101, and differs by the flag.
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS putParams{&value, &put, 1, 1};
    EXPECT_EQ(
        v3->Invoke(101, IID_NULL, 0, DISPATCH_PROPERTYPUT, &putParams, nullptr, nullptr, nullptr),
        S_OK);
    // Freed before the title is read back, so the getter has to return text that the object kept
    // for itself.
    VariantClear(&value);
    VARIANT result;
    VariantInit(&result);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(v3->Invoke(101, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr),
              S_OK);
    ASSERT_EQ(result.vt, VT_BSTR);
    EXPECT_EQ(com::BstrView(result.bstrVal), u"A title");
    VariantClear(&result);

    // GetTimeProcessedEx([out] double*, [out] TORVConverterErrorCode*) on an idle object.
    IDispatch* v5 = Dispatch(IID_IVideoConverter5);
    // Both start values differ from the expected -1.0 and 0, so an output that Invoke left
    // untouched fails the test.
    double time = 0;
    LONG code = 77;
    VARIANT outs[2];
    VariantInit(&outs[0]);
    VariantInit(&outs[1]);
    // The variants only point at the local variables and own nothing, so they need no
    // VariantClear.
    outs[1].vt = VT_BYREF | VT_R8, outs[1].pdblVal = &time;
    outs[0].vt = VT_BYREF | VT_I4, outs[0].plVal = &code;
    DISPPARAMS outParams{outs, nullptr, 2, 0};
    EXPECT_EQ(v5->Invoke(800, IID_NULL, 0, DISPATCH_METHOD, &outParams, nullptr, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(time, -1.0);
    EXPECT_EQ(code, 0);
}

TEST_F(LateBindingTest, RecordsTravelAsVtRecord) {
    const auto clip =
        fixtures::Media("late_bound.mp4",
                        "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 -f lavfi -i "
                        "sine=sample_rate=22050:duration=1 -c:v mpeg4 -c:a aac");
    IDispatch* v4 = Dispatch(IID_IVideoConverter4);
    VARIANT name;
    VariantInit(&name);
    name.vt = VT_BSTR;
    // SysAllocString copies the text; the converted path is a temporary that ends with this
    // statement.
    name.bstrVal = SysAllocString(platform::Utf8ToUtf16(clip.string())->c_str());
    DISPPARAMS openParams{&name, nullptr, 1, 0};
    ASSERT_EQ(v4->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &openParams, nullptr, nullptr, nullptr),
              S_OK);
    VariantClear(&name);

    // GetInputAudioStream(0) through the extractor: the record comes back as VT_RECORD.
    IDispatch* extractor = Dispatch(IID_IAVInformationExtractor);
    VARIANT index, result;
    VariantInit(&index);
    VariantInit(&result);
    index.vt = VT_UI4, index.ulVal = 0;
    DISPPARAMS getParams{&index, nullptr, 1, 0};
    ASSERT_EQ(
        extractor->Invoke(502, IID_NULL, 0, DISPATCH_METHOD, &getParams, &result, nullptr, nullptr),
        S_OK);
    ASSERT_EQ(result.vt, VT_RECORD);
    // Points into the record owned by `result`, so it is valid only until `result` is cleared.
    const auto* audio = static_cast<const TORVAudioStreamOptions*>(result.brecVal.pvRecord);
    EXPECT_EQ(audio->nSampleRate, 22050);

    // And goes back in by value: AddOutputAudioFormat(nInputStreamId, streamOptions).
    static_cast<TORVAudioStreamOptions*>(result.brecVal.pvRecord)->nFormatType =
        ORV_AUDIO_FORMAT_MP3;
    VARIANT addArgs[2];
    VariantInit(&addArgs[1]);
    addArgs[1].vt = VT_I4, addArgs[1].lVal = audio->nIndex;
    // A shallow copy: both variants name one record, with the format changed above. Only `result`
    // is cleared; clearing this one as well would release the record twice.
    addArgs[0] = result;  // the record, borrowed
    DISPPARAMS addParams{addArgs, nullptr, 2, 0};
    EXPECT_EQ(v4->Invoke(701, IID_NULL, 0, DISPATCH_METHOD, &addParams, nullptr, nullptr, nullptr),
              S_OK);
    // Cleared before the checks, so the stream options compared below must be the object's own.
    VariantClear(&result);
    CVideoConverter* object = CVideoConverter::FromUnknown(m_unknown);
    ASSERT_EQ(object->m_outputStreams.audio.size(), 1u);
    EXPECT_EQ(object->m_outputStreams.audio[0].options.nFormatType, ORV_AUDIO_FORMAT_MP3);
}

TEST_F(LateBindingTest, TypeInformationOfEachInterfaceAndOfTheClass) {
    for (const IID* iid : {&IID_IVideoConverter, &IID_IVideoConverter4, &IID_IOrvIntegrator}) {
        IDispatch* dispatch = Dispatch(*iid);
        UINT count = 0;
        EXPECT_EQ(dispatch->GetTypeInfoCount(&count), S_OK);
        EXPECT_EQ(count, 1u);
        ITypeInfo* info = nullptr;
        ASSERT_EQ(dispatch->GetTypeInfo(0, 0, &info), S_OK);
        TYPEATTR* attr = nullptr;
        ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
        EXPECT_EQ(attr->guid, *iid);
        // The attributes belong to the type information that gave them and go back to it before
        // its release.
        info->ReleaseTypeAttr(attr);
        info->Release();
        EXPECT_EQ(dispatch->GetTypeInfo(1, 0, &info), DISP_E_BADINDEX);
    }
    // Obtained through Query and not Dispatch, so the fixture does not hold it and the test
    // releases it itself.
    IProvideClassInfo* provider = Query<IProvideClassInfo>(m_unknown, IID_IProvideClassInfo);
    ASSERT_NE(provider, nullptr);
    ITypeInfo* coclass = nullptr;
    ASSERT_EQ(provider->GetClassInfo(&coclass), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(coclass->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->guid, CLSID_CVideoConverter);
    // The number of interfaces the class's type information lists; adding one to the class
    // description changes it.
    EXPECT_EQ(attr->cImplTypes, 13);
    coclass->ReleaseTypeAttr(attr);
    coclass->Release();
    provider->Release();
}

}  // namespace
