// A compiled host of the kind a Windows application is: it creates the converter through the
// registry (CoCreateInstance, the class Muravel.dll registered) and calls it through the vtables
// of the public headers. It opens the clip, reads its properties and stream records, sets tags
// and formats, converts, polls GetTimeProcessedEx to the end, captures a frame and prints what
// it read as name=value lines; the driver checks the files with ffprobe.
//   early_bound_host INPUT OUTPUT FRAME
// Exit status 0 when every call succeeded and every value read is the clip's, else 1.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "muravel/guids.h"
#include "muravel/interfaces.h"

// The system's functions the host calls, declared with the headers' own types (the public
// headers carry their own COM types, which the system headers would clash with).
extern "C" {
__declspec(dllimport) HRESULT __stdcall CoInitializeEx(void* reserved, DWORD model);
__declspec(dllimport) void __stdcall CoUninitialize();
__declspec(dllimport) HRESULT
    __stdcall CoCreateInstance(const CLSID& clsid, IUnknown* outer, DWORD context, const IID& iid,
                               void** object);
__declspec(dllimport) BSTR __stdcall SysAllocString(const OLECHAR* text);
__declspec(dllimport) void __stdcall SysFreeString(BSTR text);
__declspec(dllimport) void __stdcall Sleep(DWORD milliseconds);
}

namespace {

constexpr DWORD kApartmentThreaded = 2;
constexpr DWORD kInprocServer = 1;

[[noreturn]] void Fail(const std::string& what) {
    std::printf("FAILED: %s\n", what.c_str());
    std::fflush(stdout);
    std::exit(1);
}

void Check(HRESULT hr, const char* what) {
    if (hr != 0) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(hr));
        Fail(std::string(what) + " returned " + text);
    }
}

// The UTF-16 form of an ASCII argument, as a BSTR the system allocated.
BSTR Text(const char* ascii) {
    std::u16string wide(ascii, ascii + std::string(ascii).size());
    return SysAllocString(wide.c_str());
}

std::string Narrow(BSTR text) {
    std::string out;
    for (const OLECHAR* p = text; p && *p; ++p) out += static_cast<char>(*p);
    return out;
}

// A text property: its getter called on `value`, the text narrowed, the BSTR freed as a host does.
template <typename Get>
std::string ReadText(Get get, const char* what) {
    BSTR value = nullptr;
    Check(get(&value), what);
    std::string out = Narrow(value);
    SysFreeString(value);
    return out;
}

void Expect(bool ok, const std::string& what) {
    if (!ok) Fail(what);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) Fail("usage: early_bound_host INPUT OUTPUT FRAME");
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    Check(CoInitializeEx(nullptr, kApartmentThreaded), "CoInitializeEx");

    IVideoConverter5* conv = nullptr;
    Check(CoCreateInstance(CLSID_CVideoConverter, nullptr, kInprocServer, IID_IVideoConverter5,
                           reinterpret_cast<void**>(&conv)),
          "CoCreateInstance(CLSID_CVideoConverter, IID_IVideoConverter5)");
    IAVInformationExtractor2* info = nullptr;
    Check(conv->QueryInterface(IID_IAVInformationExtractor2, reinterpret_cast<void**>(&info)),
          "QueryInterface(IID_IAVInformationExtractor2)");

    BSTR input = Text(argv[1]);
    Check(conv->Open(input), "Open");
    SysFreeString(input);

    double duration = 0, rate = 0;
    LONG width = 0, height = 0, sampleRate = 0, channels = 0;
    Check(conv->get_Duration(&duration), "get_Duration");
    Check(conv->get_OriginalVideoWidth(&width), "get_OriginalVideoWidth");
    Check(conv->get_OriginalVideoHeight(&height), "get_OriginalVideoHeight");
    Check(conv->get_OriginalVideoFrameRate(&rate), "get_OriginalVideoFrameRate");
    Check(conv->get_OriginalAudioSampleRate(&sampleRate), "get_OriginalAudioSampleRate");
    Check(conv->get_OriginalAudioChannels(&channels), "get_OriginalAudioChannels");
    const std::string videoCodec = ReadText(
        [&](BSTR* v) { return conv->get_OriginalVideoCodec(v); }, "get_OriginalVideoCodec");
    const std::string audioCodec = ReadText(
        [&](BSTR* v) { return conv->get_OriginalAudioCodec(v); }, "get_OriginalAudioCodec");
    std::printf(
        "duration=%.2f\nsize=%ldx%ld\nrate=%.2f\nvideo_codec=%s\naudio_codec=%s\n"
        "sample_rate=%ld\nchannels=%ld\n",
        duration, static_cast<long>(width), static_cast<long>(height), rate, videoCodec.c_str(),
        audioCodec.c_str(), static_cast<long>(sampleRate), static_cast<long>(channels));
    Expect(std::fabs(duration - 3) < 0.2, "the duration is not the clip's 3 s");
    Expect(width == 320 && height == 240, "the size is not the clip's 320x240");
    Expect(std::fabs(rate - 25) < 0.01, "the frame rate is not the clip's 25");
    Expect(videoCodec == "h264" && audioCodec == "aac", "the codecs are not h264 and aac");
    Expect(sampleRate == 44100, "the sample rate is not the clip's 44100");

    ULONG videoStreams = 0, audioStreams = 0;
    Check(info->GetInputVideoStreamCount(&videoStreams), "GetInputVideoStreamCount");
    Check(info->GetInputAudioStreamCount(&audioStreams), "GetInputAudioStreamCount");
    Expect(videoStreams == 1 && audioStreams == 1, "the clip has one video and one audio stream");
    TORVVideoStreamOptions video{};
    TORVAudioStreamOptions audio{};
    Check(info->GetInputVideoStream(0, &video), "GetInputVideoStream(0)");
    Check(info->GetInputAudioStream(0, &audio), "GetInputAudioStream(0)");
    std::printf("video_stream=%ldx%ld %.2f fps index %ld\naudio_stream=%ld Hz %ld ch index %ld\n",
                static_cast<long>(video.nWidth), static_cast<long>(video.nHeight), video.dFrameRate,
                static_cast<long>(video.nIndex), static_cast<long>(audio.nSampleRate),
                static_cast<long>(audio.nChannels), static_cast<long>(audio.nIndex));
    Expect(video.nWidth == 320 && video.nHeight == 240, "the video record's size");
    Expect(audio.nSampleRate == 44100, "the audio record's sample rate");

    BSTR title = Text("Early bound title");
    BSTR artist = Text("Early bound artist");
    Check(conv->put_Title(title), "put_Title");
    Check(conv->put_Artist(artist), "put_Artist");
    Check(conv->put_Year(2026), "put_Year");
    SysFreeString(title);
    SysFreeString(artist);
    Expect(
        ReadText([&](BSTR* v) { return conv->get_Title(v); }, "get_Title") == "Early bound title",
        "get_Title after put_Title");

    Check(conv->SetOutputVideoFormat(ORV_VIDEO_FORMAT_H264_MAIN, 320, 240, 25, 500000),
          "SetOutputVideoFormat");
    Check(conv->SetOutputAudioFormat(ORV_AUDIO_FORMAT_AAC, 96000, 44100, 2),
          "SetOutputAudioFormat");
    BSTR output = Text(argv[2]);
    Check(conv->Save(output), "Save");
    SysFreeString(output);

    // The poll count bounds a hang (12000 polls of 20 ms); it times nothing.
    int polls = 0;
    for (;;) {
        double done = 0;
        TORVConverterErrorCode code = ORV_CONVERTER_ERROR_SUCCESS;
        Check(conv->GetTimeProcessedEx(&done, &code), "GetTimeProcessedEx");
        if (code != ORV_CONVERTER_ERROR_SUCCESS)
            Fail("the conversion failed with code " + std::to_string(code));
        if (done < 0) break;
        if (++polls > 12000) Fail("the conversion did not end");
        Sleep(20);
    }
    TORVConverterErrorCode last = ORV_CONVERTER_ERROR_UNKNOWN;
    Check(conv->GetConverterLastError(&last), "GetConverterLastError");
    Expect(last == ORV_CONVERTER_ERROR_SUCCESS, "GetConverterLastError after the end");
    std::printf("polls=%d\n", polls);

    BSTR frame = Text(argv[3]);
    Check(conv->SaveFrame(frame, 1.0), "SaveFrame");
    SysFreeString(frame);
    Check(conv->Close(), "Close");

    info->Release();
    conv->Release();
    CoUninitialize();
    std::printf("OK\n");
    return 0;
}
