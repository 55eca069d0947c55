// Calls every interface the way a C host or another compiler does: through a raw vtable slot
// with the member's declared signature, and checks which member ran.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "muravel/interfaces.h"

namespace {

// One object with every interface, as the component has; each member notes its name.
class CRecorder : public IVideoConverter,
                  public IVideoConverter2,
                  public IVideoConverter4,
                  public IVideoConverter5,
                  public IVideoConverter6,
                  public IAudioTrackExtractor,
                  public IAVInformationExtractor2,
                  public IOrvIntegrator {
  public:
    // Holds the latest member to run. The test empties it before each call, so an empty value
    // afterwards means that no member of this class was reached.
    std::string last;

    // Each base brings its own table with its own IUnknown and IDispatch slots, and this one
    // override fills the matching slot in all of them. The same holds for every member below that
    // several interfaces declare.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override {
        return Hit("QueryInterface");
    }
    // No references are counted. Hit returns S_OK, which is 0, so the result is 0, and calling
    // Release through its slot does not destroy the object, which the test owns as a local
    // variable.
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(Hit("AddRef")); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(Hit("Release")); }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return Hit("GetTypeInfoCount"); }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override {
        return Hit("GetTypeInfo");
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return Hit("GetIDsOfNames");
    }
    // Records only that the slot was reached; the arguments are not looked at, so the test may
    // pass null for the parameters and results.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return Hit("Invoke");
    }

    // The order of the overrides here has no effect on the slots: those come from the order in
    // which the interfaces declare their members. Save is in slot 7 because IUnknown takes slots 0
    // to 2 and IDispatch 3 to 6.
    HRESULT STDMETHODCALLTYPE Save(BSTR) override { return Hit("Save"); }
    HRESULT STDMETHODCALLTYPE Open(BSTR) override { return Hit("Open"); }
    HRESULT STDMETHODCALLTYPE GetTimeProcessed(double*) override { return Hit("GetTimeProcessed"); }
    // Property accessors are ordinary table entries named with get_ or put_, and each accessor
    // takes a slot of its own.
    HRESULT STDMETHODCALLTYPE get_Duration(double*) override { return Hit("get_Duration"); }
    HRESULT STDMETHODCALLTYPE Close() override { return Hit("Close"); }
    // The double between integers makes this a useful call: on many platforms floating-point and
    // integer arguments travel in different registers, so the raw call must use the exact
    // parameter list.
    HRESULT STDMETHODCALLTYPE SetOutputVideoFormat(LONG, LONG, LONG, double, LONG) override {
        return Hit("SetOutputVideoFormat");
    }
    HRESULT STDMETHODCALLTYPE SetOutputAudioFormat(LONG, LONG, LONG, LONG) override {
        return Hit("SetOutputAudioFormat");
    }
    HRESULT STDMETHODCALLTYPE SetTimeInterval(double, double) override {
        return Hit("SetTimeInterval");
    }

    HRESULT STDMETHODCALLTYPE get_OriginalFileFormat(BSTR*) override {
        return Hit("get_OriginalFileFormat");
    }
    HRESULT STDMETHODCALLTYPE get_OriginalVideoCodec(BSTR*) override {
        return Hit("get_OriginalVideoCodec");
    }
    HRESULT STDMETHODCALLTYPE get_OriginalVideoWidth(LONG*) override {
        return Hit("get_OriginalVideoWidth");
    }
    HRESULT STDMETHODCALLTYPE get_OriginalVideoHeight(LONG*) override {
        return Hit("get_OriginalVideoHeight");
    }
    HRESULT STDMETHODCALLTYPE get_OriginalVideoFrameRate(double*) override {
        return Hit("get_OriginalVideoFrameRate");
    }
    HRESULT STDMETHODCALLTYPE get_OriginalVideoBitrate(LONG*) override {
        return Hit("get_OriginalVideoBitrate");
    }
    HRESULT STDMETHODCALLTYPE get_OriginalAudioCodec(BSTR*) override {
        return Hit("get_OriginalAudioCodec");
    }
    HRESULT STDMETHODCALLTYPE get_OriginalAudioSampleRate(LONG*) override {
        return Hit("get_OriginalAudioSampleRate");
    }
    HRESULT STDMETHODCALLTYPE get_OriginalAudioChannels(LONG*) override {
        return Hit("get_OriginalAudioChannels");
    }
    HRESULT STDMETHODCALLTYPE get_OriginalAudioBitrate(LONG*) override {
        return Hit("get_OriginalAudioBitrate");
    }
    // These two exist in IVideoConverter3 but not in IAudioTrackExtractor, so everything after
    // them sits two slots further on in the former: get_Title is 27 there and 25 in the latter.
    HRESULT STDMETHODCALLTYPE get_OriginalVideoDARx(LONG*) override {
        return Hit("get_OriginalVideoDARx");
    }
    HRESULT STDMETHODCALLTYPE get_OriginalVideoDARy(LONG*) override {
        return Hit("get_OriginalVideoDARy");
    }

    HRESULT STDMETHODCALLTYPE get_Title(BSTR*) override { return Hit("get_Title"); }
    // A put follows its get directly, as slots 27 and 28 for the title in IVideoConverter3 show.
    // Swapping such a pair in an interface would leave the table the same size, so only a check by
    // slot notices it.
    HRESULT STDMETHODCALLTYPE put_Title(BSTR) override { return Hit("put_Title"); }
    HRESULT STDMETHODCALLTYPE get_Artist(BSTR*) override { return Hit("get_Artist"); }
    HRESULT STDMETHODCALLTYPE put_Artist(BSTR) override { return Hit("put_Artist"); }
    HRESULT STDMETHODCALLTYPE get_Album(BSTR*) override { return Hit("get_Album"); }
    HRESULT STDMETHODCALLTYPE put_Album(BSTR) override { return Hit("put_Album"); }
    HRESULT STDMETHODCALLTYPE get_Year(LONG*) override { return Hit("get_Year"); }
    HRESULT STDMETHODCALLTYPE put_Year(LONG) override { return Hit("put_Year"); }
    HRESULT STDMETHODCALLTYPE get_Comment(BSTR*) override { return Hit("get_Comment"); }
    HRESULT STDMETHODCALLTYPE put_Comment(BSTR) override { return Hit("put_Comment"); }
    HRESULT STDMETHODCALLTYPE get_Track(LONG*) override { return Hit("get_Track"); }
    HRESULT STDMETHODCALLTYPE put_Track(LONG) override { return Hit("put_Track"); }

    // One body answers at different places: slot 25 of IVideoConverter2, 37 of
    // IAudioTrackExtractor and 39 of IVideoConverter3 and its numbered successors.
    HRESULT STDMETHODCALLTYPE SaveFrame(BSTR, double) override { return Hit("SaveFrame"); }

    // The options structure is passed by value, so caller and member must agree on its size and
    // layout as well as on the slot.
    HRESULT STDMETHODCALLTYPE AddOutputVideoFormat(LONG, TORVVideoStreamOptions) override {
        return Hit("AddOutputVideoFormat");
    }
    HRESULT STDMETHODCALLTYPE AddOutputAudioFormat(LONG, TORVAudioStreamOptions) override {
        return Hit("AddOutputAudioFormat");
    }
    HRESULT STDMETHODCALLTYPE ClearOutputVideoFormats() override {
        return Hit("ClearOutputVideoFormats");
    }
    HRESULT STDMETHODCALLTYPE ClearOutputAudioFormats() override {
        return Hit("ClearOutputAudioFormats");
    }

    // Sits in slot 40 of IVideoConverter5, the number that AddOutputVideoFormat has in
    // IVideoConverter4. The recorded name shows which table was really used.
    HRESULT STDMETHODCALLTYPE GetTimeProcessedEx(double*, TORVConverterErrorCode*) override {
        return Hit("GetTimeProcessedEx");
    }
    HRESULT STDMETHODCALLTYPE GetConverterLastError(TORVConverterErrorCode*) override {
        return Hit("GetConverterLastError");
    }

    HRESULT STDMETHODCALLTYPE SetExtendedVideoOptions(BSTR, BSTR,
                                                      TORVConverterErrorCode*) override {
        return Hit("SetExtendedVideoOptions");
    }
    HRESULT STDMETHODCALLTYPE SetExtendedAudioOptions(BSTR, BSTR,
                                                      TORVConverterErrorCode*) override {
        return Hit("SetExtendedAudioOptions");
    }
    // Differs from the two members above in taking an enumeration where they take a first string,
    // so the calls need separate signatures.
    HRESULT STDMETHODCALLTYPE SetExAudioOptions(EExtendedType, BSTR,
                                                TORVConverterErrorCode*) override {
        return Hit("SetExAudioOptions");
    }
    HRESULT STDMETHODCALLTYPE SetExVideoOptions(EExtendedType, BSTR,
                                                TORVConverterErrorCode*) override {
        return Hit("SetExVideoOptions");
    }

    // The information interfaces do not continue the converter's table; their own members start
    // again at slot 7.
    HRESULT STDMETHODCALLTYPE GetInputAudioStreamCount(ULONG*) override {
        return Hit("GetInputAudioStreamCount");
    }
    HRESULT STDMETHODCALLTYPE GetInputVideoStreamCount(ULONG*) override {
        return Hit("GetInputVideoStreamCount");
    }
    HRESULT STDMETHODCALLTYPE GetInputAudioStream(ULONG, TORVAudioStreamOptions*) override {
        return Hit("GetInputAudioStream");
    }
    HRESULT STDMETHODCALLTYPE GetInputVideoStream(ULONG, TORVVideoStreamOptions*) override {
        return Hit("GetInputVideoStream");
    }
    HRESULT STDMETHODCALLTYPE GetAudioFormatName(TORVAudioFormatType, BSTR*) override {
        return Hit("GetAudioFormatName");
    }
    HRESULT STDMETHODCALLTYPE GetVideoFormatName(TORVVideoFormatType, BSTR*) override {
        return Hit("GetVideoFormatName");
    }
    HRESULT STDMETHODCALLTYPE GetNumberOfSupportedVideoFormats(ULONG*) override {
        return Hit("GetNumberOfSupportedVideoFormats");
    }
    HRESULT STDMETHODCALLTYPE GetSupportedVideoFormatByIndex(ULONG, TORVVideoFormatType*) override {
        return Hit("GetSupportedVideoFormatByIndex");
    }
    HRESULT STDMETHODCALLTYPE GetNumberOfSupportedAudioFormats(ULONG*) override {
        return Hit("GetNumberOfSupportedAudioFormats");
    }
    HRESULT STDMETHODCALLTYPE GetSupportedAudioFormatByIndex(ULONG, TORVAudioFormatType*) override {
        return Hit("GetSupportedAudioFormatByIndex");
    }
    // The first of the members that IAVInformationExtractor2 adds, in slot 17, right after the
    // last one of its base in slot 16.
    HRESULT STDMETHODCALLTYPE ExposeVideoFormat(TORVVideoFormatType, TORVMediaContainerType*,
                                                TORVMediaCodecType*) override {
        return Hit("ExposeVideoFormat");
    }
    HRESULT STDMETHODCALLTYPE GetCodecByFormat(TORVVideoFormatType, BSTR*) override {
        return Hit("GetCodecByFormat");
    }
    HRESULT STDMETHODCALLTYPE GetCodecName(TORVMediaCodecType, BSTR*) override {
        return Hit("GetCodecName");
    }

    // IOrvIntegrator is another separate table, with its two members in slots 7 and 8.
    HRESULT STDMETHODCALLTYPE Initialize(BSTR, BSTR*) override { return Hit("Initialize"); }
    HRESULT STDMETHODCALLTYPE SetProperty(INT, INT) override { return Hit("SetProperty"); }

  private:
    // Callers pass string literals whose text equals the member's name; the test compares that
    // text with its table, so renaming a member means changing both. Always succeeding lets one
    // helper serve the HRESULT members and the two that return a count.
    HRESULT Hit(const char* member) {
        last = member;
        return S_OK;
    }
};

// The interface pointer a host holds.
using FaceOf = void* (*)(CRecorder&);
// With several bases, each interface lives at its own address inside the object. The static_cast
// moves the pointer to that part before its type is lost in void*; converting the object's address
// straight to void* would skip that step and could reach another interface's table.
template <typename Interface>
void* Face(CRecorder& object) {
    return static_cast<Interface*>(&object);
}
// IVideoConverter3 is not a direct base of CRecorder, so the cast names its path through
// IVideoConverter4. Spelling out the route keeps the conversion unambiguous when more than one
// base derives from the same interface.
template <>
void* Face<IVideoConverter3>(CRecorder& object) {
    return static_cast<IVideoConverter3*>(static_cast<IVideoConverter4*>(&object));
}
// Goes through the extension in the same way. Slot 16 can then be called through both the base and
// the extension, which must agree on it.
template <>
void* Face<IAVInformationExtractor>(CRecorder& object) {
    return static_cast<IAVInformationExtractor*>(static_cast<IAVInformationExtractor2*>(&object));
}

// A call through slot `slot` of the table `face` points to, as a plain function taking the
// interface pointer first.
template <typename Signature>
struct SlotFunction;
// Splits a signature into result and parameters and puts the interface pointer in front.
// HRESULT(LONG) becomes a pointer to a STDMETHODCALLTYPE function taking (void*, LONG) and
// returning HRESULT.
template <typename Result, typename... Params>
struct SlotFunction<Result(Params...)> {
    using Type = Result(STDMETHODCALLTYPE*)(void*, Params...);
};
using SlotCall = std::function<void(void* face, int slot)>;

// The signature is written out while the argument types are deduced, and the arguments convert to
// the declared parameters when the call is made. They are captured by value, but a captured
// pointer still refers to the caller's variable, which must outlive the returned function.
template <typename Signature, typename... Args>
SlotCall Through(Args... args) {
    return [=](void* face, int slot) {
        // An interface pointer leads to an object whose first word is the address of its table, so
        // one dereference gives the array of function addresses.
        void** table = *static_cast<void***>(face);
        // The cast checks nothing: a signature that differs from the member's own would be
        // undefined behaviour, not a test failure. `face` goes in as the first argument because
        // the entries of this table expect the address of their own interface, not that of the
        // whole object.
        reinterpret_cast<typename SlotFunction<Signature>::Type>(table[slot])(face, args...);
    };
}

// The rows are filled by position, so the order of these fields matters. interfaceName only labels
// failures; `face` decides which table is used, and the two must be kept in step by hand.
struct SlotCase {
    const char* interfaceName;
    FaceOf face;
    int slot;
    const char* member;
    SlotCall call;
};

TEST(VtableSlots, EachSlotRunsItsMember) {
    // These variables give the calls valid addresses to pass. The recorder never writes to them,
    // so their values stay as they are, and they outlive the table of cases that points to them.
    BSTR text = nullptr;
    double number = 0;
    LONG value = 0;
    ULONG count = 0;
    UINT infoCount = 0;
    TORVConverterErrorCode code{};
    TORVVideoStreamOptions video{};
    TORVAudioStreamOptions audio{};
    TORVMediaContainerType container{};
    TORVMediaCodecType codec{};
    TORVAudioFormatType audioFormat{};

    // Calls whose signature recurs are built once and copied into each row that needs them. The
    // member a row reaches depends on its face and slot, not on the call.
    const auto getText = Through<HRESULT(BSTR*)>(&text);
    const auto getLong = Through<HRESULT(LONG*)>(&value);
    // A null BSTR is enough because no recorder member reads its text, and it leaves nothing to
    // free.
    const auto putText = Through<HRESULT(BSTR)>(nullptr);
    const auto putLong = Through<HRESULT(LONG)>(LONG{7});
    const auto saveFrame = Through<HRESULT(BSTR, double)>(nullptr, 1.5);
    const auto setTimeInterval = Through<HRESULT(double, double)>(1.0, 2.0);
    // IID_NULL is copied into the call, and the REFIID parameter then binds to that copy, which
    // lives as long as the stored function.
    const auto invoke =
        Through<HRESULT(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*)>(
            DISPID{1}, IID_NULL, LCID{0}, WORD{DISPATCH_METHOD}, nullptr, nullptr, nullptr,
            nullptr);
    const auto exOption = Through<HRESULT(EExtendedType, BSTR, TORVConverterErrorCode*)>(
        CMD_FFMEPG_ADDITIONAL, nullptr, &code);

    // The rows sample places where a shift would show, above all the last member taken from a base
    // and the first one added. For IVideoConverter2 these are slot 14, SetTimeInterval, and slot
    // 15, get_OriginalFileFormat. IVideoConverter4, 5 and 6 agree up to slot 39 and part at 40, so
    // each has a row on both sides. A new row needs the member's exact signature as well as its
    // slot.
    const SlotCase cases[] = {
        {"IVideoConverter", Face<IVideoConverter>, 0, "QueryInterface",
         Through<HRESULT(REFIID, void**)>(IID_NULL, nullptr)},
        {"IVideoConverter", Face<IVideoConverter>, 2, "Release", Through<ULONG()>()},
        {"IVideoConverter", Face<IVideoConverter>, 3, "GetTypeInfoCount",
         Through<HRESULT(UINT*)>(&infoCount)},
        {"IVideoConverter", Face<IVideoConverter>, 6, "Invoke", invoke},
        {"IVideoConverter", Face<IVideoConverter>, 7, "Save", putText},
        {"IVideoConverter", Face<IVideoConverter>, 10, "get_Duration",
         Through<HRESULT(double*)>(&number)},
        {"IVideoConverter", Face<IVideoConverter>, 12, "SetOutputVideoFormat",
         Through<HRESULT(LONG, LONG, LONG, double, LONG)>(LONG{0}, LONG{640}, LONG{480}, 25.0,
                                                          LONG{1000})},
        {"IVideoConverter", Face<IVideoConverter>, 14, "SetTimeInterval", setTimeInterval},

        {"IVideoConverter2", Face<IVideoConverter2>, 14, "SetTimeInterval", setTimeInterval},
        {"IVideoConverter2", Face<IVideoConverter2>, 15, "get_OriginalFileFormat", getText},
        {"IVideoConverter2", Face<IVideoConverter2>, 24, "get_OriginalAudioBitrate", getLong},
        {"IVideoConverter2", Face<IVideoConverter2>, 25, "SaveFrame", saveFrame},

        {"IVideoConverter3", Face<IVideoConverter3>, 24, "get_OriginalAudioBitrate", getLong},
        {"IVideoConverter3", Face<IVideoConverter3>, 25, "get_OriginalVideoDARx", getLong},
        {"IVideoConverter3", Face<IVideoConverter3>, 26, "get_OriginalVideoDARy", getLong},
        {"IVideoConverter3", Face<IVideoConverter3>, 27, "get_Title", getText},
        {"IVideoConverter3", Face<IVideoConverter3>, 28, "put_Title", putText},
        {"IVideoConverter3", Face<IVideoConverter3>, 38, "put_Track", putLong},
        {"IVideoConverter3", Face<IVideoConverter3>, 39, "SaveFrame", saveFrame},

        {"IAudioTrackExtractor", Face<IAudioTrackExtractor>, 24, "get_OriginalAudioBitrate",
         getLong},
        {"IAudioTrackExtractor", Face<IAudioTrackExtractor>, 25, "get_Title", getText},
        {"IAudioTrackExtractor", Face<IAudioTrackExtractor>, 36, "put_Track", putLong},
        {"IAudioTrackExtractor", Face<IAudioTrackExtractor>, 37, "SaveFrame", saveFrame},

        {"IVideoConverter4", Face<IVideoConverter4>, 6, "Invoke", invoke},
        {"IVideoConverter4", Face<IVideoConverter4>, 39, "SaveFrame", saveFrame},
        {"IVideoConverter4", Face<IVideoConverter4>, 40, "AddOutputVideoFormat",
         Through<HRESULT(LONG, TORVVideoStreamOptions)>(LONG{1}, video)},
        {"IVideoConverter4", Face<IVideoConverter4>, 41, "AddOutputAudioFormat",
         Through<HRESULT(LONG, TORVAudioStreamOptions)>(LONG{1}, audio)},
        {"IVideoConverter4", Face<IVideoConverter4>, 43, "ClearOutputAudioFormats",
         Through<HRESULT()>()},

        {"IVideoConverter5", Face<IVideoConverter5>, 39, "SaveFrame", saveFrame},
        {"IVideoConverter5", Face<IVideoConverter5>, 40, "GetTimeProcessedEx",
         Through<HRESULT(double*, TORVConverterErrorCode*)>(&number, &code)},
        {"IVideoConverter5", Face<IVideoConverter5>, 41, "GetConverterLastError",
         Through<HRESULT(TORVConverterErrorCode*)>(&code)},

        {"IVideoConverter6", Face<IVideoConverter6>, 39, "SaveFrame", saveFrame},
        {"IVideoConverter6", Face<IVideoConverter6>, 40, "SetExtendedVideoOptions",
         Through<HRESULT(BSTR, BSTR, TORVConverterErrorCode*)>(nullptr, nullptr, &code)},
        {"IVideoConverter6", Face<IVideoConverter6>, 42, "SetExAudioOptions", exOption},
        {"IVideoConverter6", Face<IVideoConverter6>, 43, "SetExVideoOptions", exOption},

        {"IAVInformationExtractor", Face<IAVInformationExtractor>, 7, "GetInputAudioStreamCount",
         Through<HRESULT(ULONG*)>(&count)},
        {"IAVInformationExtractor", Face<IAVInformationExtractor>, 10, "GetInputVideoStream",
         Through<HRESULT(ULONG, TORVVideoStreamOptions*)>(ULONG{0}, &video)},
        {"IAVInformationExtractor", Face<IAVInformationExtractor>, 16,
         "GetSupportedAudioFormatByIndex",
         Through<HRESULT(ULONG, TORVAudioFormatType*)>(ULONG{0}, &audioFormat)},

        {"IAVInformationExtractor2", Face<IAVInformationExtractor2>, 16,
         "GetSupportedAudioFormatByIndex",
         Through<HRESULT(ULONG, TORVAudioFormatType*)>(ULONG{0}, &audioFormat)},
        {"IAVInformationExtractor2", Face<IAVInformationExtractor2>, 17, "ExposeVideoFormat",
         Through<HRESULT(TORVVideoFormatType, TORVMediaContainerType*, TORVMediaCodecType*)>(
             ORV_VIDEO_FORMAT_MPEG4, &container, &codec)},
        {"IAVInformationExtractor2", Face<IAVInformationExtractor2>, 19, "GetCodecName",
         Through<HRESULT(TORVMediaCodecType, BSTR*)>(ORV_MEDIA_CODEC_ID_H264, &text)},

        {"IOrvIntegrator", Face<IOrvIntegrator>, 7, "Initialize",
         Through<HRESULT(BSTR, BSTR*)>(nullptr, &text)},
        {"IOrvIntegrator", Face<IOrvIntegrator>, 8, "SetProperty",
         Through<HRESULT(INT, INT)>(INT{1}, INT{2})},
    };

    // One object serves all rows, as a host would hold several interfaces of the same component.
    CRecorder object;
    for (const SlotCase& c : cases) {
        SCOPED_TRACE(std::string(c.interfaceName) + " slot " + std::to_string(c.slot));
        // Needed because neighbouring rows can expect the same member: SetTimeInterval is called
        // through IVideoConverter and then through IVideoConverter2. Without the reset, a second
        // call that recorded nothing would pass on the first one's name.
        object.last.clear();
        c.call(c.face(object), c.slot);
        // An EXPECT lets the remaining rows run, so a shifted table shows all of its wrong slots
        // in one go, each with the member that ran in place of the expected one.
        EXPECT_EQ(object.last, c.member);
    }
}

}  // namespace
