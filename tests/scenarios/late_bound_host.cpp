// A compiled late-bound host: it knows no header of the component, only names. It creates the
// object by ProgID, loads the registered type library (LoadRegTypeLib), takes the interfaces'
// identifiers from it by name, and calls everything through IDispatch::GetIDsOfNames and Invoke:
// the input's properties, a stream record (through IRecordInfo), a tag, the formats, Save, the
// polling, SaveFrame. It prints name=value lines; the driver checks the files with ffprobe.
//   late_bound_host INPUT OUTPUT FRAME
// Exit status 0 when every call succeeded and every value read is the clip's, else 1.
#include <windows.h>  // with ole2.h and oleauto.h

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The type library Muravel 1.0.
const GUID kLibid = {0x41CF46F3, 0x3AF0, 0x4566, {0xB5, 0x3A, 0xC2, 0x93, 0xE1, 0x21, 0xD3, 0x80}};

// Ends the process from whatever depth it is called at, so callers need no error path. It never
// returns, which is why FindInterface can end on it without a value.
[[noreturn]] void Fail(const std::string& what) {
    std::printf("FAILED: %s\n", what.c_str());
    std::exit(1);
}

// FAILED looks only at the sign of the HRESULT, so success codes such as S_FALSE pass. The text
// needs 10 characters and a terminator, which fit in 16.
void Check(HRESULT hr, const std::string& what) {
    if (FAILED(hr)) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(hr));
        Fail(what + " returned " + text);
    }
}

// Widens byte by byte without decoding, so it holds for ASCII only; the paths from the command
// line go through it too.
std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// A null pointer gives an empty string, which suits a BSTR, where null means empty.
std::string Narrow(const wchar_t* text) {
    std::string out;
    for (const wchar_t* p = text; p && *p; ++p) out += static_cast<char>(*p);
    return out;
}

// An interface of the library found by its name, with its identifier.
struct TNamedInterface {
    // Holds a reference that main releases at its end; CLateBound only borrows it.
    ITypeInfo* info = nullptr;
    IID iid{};
};

// Scans the library in index order and takes the first exact, case-sensitive match. The caller
// owns the returned type info.
TNamedInterface FindInterface(ITypeLib* library, const wchar_t* name) {
    const UINT count = library->GetTypeInfoCount();
    for (UINT i = 0; i < count; ++i) {
        BSTR found = nullptr;
        Check(library->GetDocumentation(static_cast<INT>(i), &found, nullptr, nullptr, nullptr),
              "ITypeLib::GetDocumentation");
        // Compared before the BSTR is freed; a null name never matches.
        const bool same = found && std::wstring(found) == name;
        SysFreeString(found);
        if (!same) continue;
        TNamedInterface out;
        Check(library->GetTypeInfo(i, &out.info), "ITypeLib::GetTypeInfo");
        TYPEATTR* attributes = nullptr;
        Check(out.info->GetTypeAttr(&attributes), "ITypeInfo::GetTypeAttr");
        // Copied out first, because the TYPEATTR belongs to the type info and is gone after
        // ReleaseTypeAttr.
        out.iid = attributes->guid;
        out.info->ReleaseTypeAttr(attributes);
        return out;
    }
    Fail("the type library has no " + Narrow(name));
}

// One interface of the object, called by name.
class CLateBound {
  public:
    // The pointer is requested under the interface's own identifier but used as IDispatch, so the
    // named interface must derive from IDispatch. A refusal ends the program, so the destructor
    // always has a pointer to release.
    CLateBound(IUnknown* object, const TNamedInterface& face, const char* label)
        : m_info(face.info), m_label(label) {
        Check(object->QueryInterface(face.iid, reinterpret_cast<void**>(&m_dispatch)),
              std::string("QueryInterface for ") + label);
    }
    ~CLateBound() { m_dispatch->Release(); }

    // The object's DISPID for a name, which must be the type library's.
    DISPID Id(const std::string& name) {
        // GetIDsOfNames takes non-const strings, hence a local writable copy, which serves both
        // lookups below.
        std::wstring wide = Wide(name);
        LPOLESTR names[] = {wide.data()};
        DISPID id = 0, fromLibrary = 0;
        Check(m_dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id),
              m_label + "::GetIDsOfNames(" + name + ")");
        Check(m_info->GetIDsOfNames(names, 1, &fromLibrary),
              "ITypeInfo::GetIDsOfNames(" + name + ")");
        if (id != fromLibrary) Fail(name + ": the object's DISPID differs from the library's");
        return id;
    }

    // Invoke with the arguments in call order (Invoke takes them last first).
    VARIANT Call(const std::string& name, WORD flags, std::vector<VARIANT> arguments = {}) {
        // Looked up anew for each call, so every call also repeats the comparison with the type
        // library.
        const DISPID id = Id(name);
        // These are bitwise copies sharing their BSTRs with `arguments`, so only one of the two
        // vectors may be cleared. SaveFrame's {path, 1.0} becomes {1.0, path}.
        std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
        DISPID put = DISPID_PROPERTYPUT;
        DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
        // Automation requires the new value of a property put to be a named argument with the id
        // DISPID_PROPERTYPUT; a put also has no result, so Invoke gets null for it.
        if (flags == DISPATCH_PROPERTYPUT) {
            params.rgdispidNamedArgs = &put;
            params.cNamedArgs = 1;
        }
        VARIANT result;
        VariantInit(&result);
        EXCEPINFO exception{};
        UINT badArgument = 0;
        Check(m_dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params,
                                 flags == DISPATCH_PROPERTYPUT ? nullptr : &result, &exception,
                                 &badArgument),
              m_label + "::Invoke(" + name + ")");
        // Call takes over the arguments' strings: callers build them inline and never free them.
        // The result is the caller's to clear.
        for (VARIANT& v : arguments) VariantClear(&v);
        return result;
    }

    // Converts whatever numeric type came back, so an integer 320 reads as 320.0. A VT_R8 owns no
    // memory and needs no clearing.
    double Number(const std::string& name, WORD flags = DISPATCH_PROPERTYGET,
                  std::vector<VARIANT> arguments = {}) {
        VARIANT v = Call(name, flags, std::move(arguments));
        Check(VariantChangeType(&v, &v, 0, VT_R8), name + " as a number");
        return v.dblVal;
    }

    std::string Text(const std::string& name) {
        VARIANT v = Call(name, DISPATCH_PROPERTYGET);
        Check(VariantChangeType(&v, &v, 0, VT_BSTR), name + " as text");
        // Copied before VariantClear frees the BSTR.
        std::string out = Narrow(v.bstrVal);
        VariantClear(&v);
        return out;
    }

  private:
    // Owned, released by the destructor; m_info below is borrowed and must outlive this object.
    IDispatch* m_dispatch = nullptr;
    ITypeInfo* m_info;
    std::string m_label;
};

VARIANT Long(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

VARIANT Real(double value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = value;
    return v;
}

// Allocates a BSTR that passes to Call, which frees it after Invoke.
VARIANT String(const std::string& ascii) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(Wide(ascii).c_str());
    return v;
}

// A field of a record a member returned, read through its IRecordInfo.
double Field(VARIANT& record, const wchar_t* name) {
    // Checked first, since pRecInfo and pvRecord have meaning only in a VT_RECORD variant.
    if (V_VT(&record) != VT_RECORD) Fail("the stream is not a record");
    VARIANT v;
    VariantInit(&v);
    Check(record.pRecInfo->GetField(record.pvRecord, name, &v), "IRecordInfo::GetField");
    Check(VariantChangeType(&v, &v, 0, VT_R8), "a record field as a number");
    return v.dblVal;
}

void Expect(bool ok, const std::string& what) {
    if (!ok) Fail(what);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) Fail("usage: late_bound_host INPUT OUTPUT FRAME");
    // Unbuffered, so lines already printed reach the driver even if the process dies abruptly.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    Check(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), "CoInitializeEx");
    ITypeLib* library = nullptr;
    Check(LoadRegTypeLib(kLibid, 1, 0, LOCALE_NEUTRAL, &library), "LoadRegTypeLib(Muravel 1.0)");
    const TNamedInterface converterFace = FindInterface(library, L"IVideoConverter4");
    const TNamedInterface infoFace = FindInterface(library, L"IAVInformationExtractor2");

    CLSID clsid{};
    Check(CLSIDFromProgID(L"Muravel.VideoConverter", &clsid), "CLSIDFromProgID");
    IUnknown* object = nullptr;
    Check(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                           reinterpret_cast<void**>(&object)),
          "CoCreateInstance");
    {
        // The inner block makes both wrappers release their interfaces before the object, the type
        // infos and COM itself go.
        CLateBound conv(object, converterFace, "IVideoConverter4");
        CLateBound info(object, infoFace, "IAVInformationExtractor2");

        conv.Call("Open", DISPATCH_METHOD, {String(argv[1])});
        const double duration = conv.Number("Duration");
        const double width = conv.Number("OriginalVideoWidth");
        const double height = conv.Number("OriginalVideoHeight");
        const double rate = conv.Number("OriginalVideoFrameRate");
        const std::string videoCodec = conv.Text("OriginalVideoCodec");
        const std::string audioCodec = conv.Text("OriginalAudioCodec");
        std::printf("duration=%.2f\nsize=%.0fx%.0f\nrate=%.2f\nvideo_codec=%s\naudio_codec=%s\n",
                    duration, width, height, rate, videoCodec.c_str(), audioCodec.c_str());
        // The tolerance allows for container rounding: 3.02 passes, 3.25 does not.
        Expect(std::fabs(duration - 3) < 0.2, "the duration is not the clip's 3 s");
        Expect(width == 320 && height == 240, "the size is not the clip's 320x240");
        Expect(std::fabs(rate - 25) < 0.01, "the frame rate is not the clip's 25");
        Expect(videoCodec == "h264" && audioCodec == "aac", "the codecs are not h264 and aac");

        // A method, not a property, so the flag is passed explicitly. A count of 1 also makes
        // index 0 below valid.
        Expect(info.Number("GetInputVideoStreamCount", DISPATCH_METHOD) == 1,
               "GetInputVideoStreamCount");
        VARIANT stream = info.Call("GetInputVideoStream", DISPATCH_METHOD, {Long(0)});
        const double streamWidth = Field(stream, L"nWidth");
        const double streamRate = Field(stream, L"dFrameRate");
        // The record is freed only after both fields have been read out as plain doubles.
        VariantClear(&stream);
        std::printf("video_stream=%.0f wide, %.2f fps\n", streamWidth, streamRate);
        Expect(streamWidth == 320 && std::fabs(streamRate - 25) < 0.01, "the video record");

        // Read back through a separate property get, so the value has to survive in the object.
        conv.Call("Title", DISPATCH_PROPERTYPUT, {String("Late bound title")});
        Expect(conv.Text("Title") == "Late bound title", "Title after its put");
        conv.Call("SetOutputVideoFormat", DISPATCH_METHOD,
                  {Long(21), Long(320), Long(240), Real(25), Long(500000)});
        conv.Call("SetOutputAudioFormat", DISPATCH_METHOD,
                  {Long(0), Long(96000), Long(44100), Long(2)});
        conv.Call("Save", DISPATCH_METHOD, {String(argv[2])});
        // The poll count bounds a hang (12000 polls of 20 ms); it times nothing.
        int polls = 0;
        // Zero or more counts as still running; a negative value ends the loop. The limit comes to
        // 240 s of sleeping, plus the time of the calls.
        while (conv.Number("GetTimeProcessed", DISPATCH_METHOD) >= 0) {
            if (++polls > 12000) Fail("the conversion did not end");
            Sleep(20);
        }
        std::printf("polls=%d\n", polls);
        // Called only once the polling has seen the conversion end.
        conv.Call("SaveFrame", DISPATCH_METHOD, {String(argv[3]), Real(1.0)});
        conv.Call("Close", DISPATCH_METHOD);
    }
    // Releases the remaining references before CoUninitialize, after which no COM pointer may be
    // used.
    object->Release();
    converterFace.info->Release();
    infoFace.info->Release();
    library->Release();
    CoUninitialize();
    // Reached only when no check failed, as Fail exits earlier.
    std::printf("OK\n");
    return 0;
}
