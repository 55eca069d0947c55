// The demo: creates a converter the way a host does (the module's class object and its factory),
// shows the media libraries it bound, opens a sample, converts it to H.264/AAC in MP4 while
// polling the progress, and captures one frame as a JPEG.
//
//     muravel-demo [INPUT [OUTPUT_DIR]]
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include "com/bstr.h"
#include "media/av_libs.h"
#include "module/exports.h"
#include "muravel/guids.h"
#include "muravel/interfaces.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace {

// FFmpeg packs a version as major, minor and micro, the last two in eight bits each: 0x3C1F66
// gives "60.31.102".
std::string Version(unsigned packed) {
    return std::to_string(packed >> 16) + "." + std::to_string((packed >> 8) & 0xFF) + "." +
           std::to_string(packed & 0xFF);
}

// The longest result, such as "0x80004005", is ten characters and its terminator, which fits the
// buffer.
std::string Hresult(HRESULT hr) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(hr));
    return buffer;
}

com::CBstr Bstr(const fs::path& path) {
    return com::CBstr(platform::WideToUtf16Lossy(platform::AnsiToWide(path.string())));
}

std::string Text(BSTR text) {
    return platform::WideToUtf8Lossy(platform::Utf16ToWideLossy(com::BstrView(text)));
}

// QueryInterface adds a reference for the pointer it hands out, so the caller has to Release a
// non-null result. Null means that the object does not offer the interface.
template <typename Face>
Face* Query(IUnknown* object, const IID& iid) {
    void* face = nullptr;
    return SUCCEEDED(object->QueryInterface(iid, &face)) ? static_cast<Face*>(face) : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    // Both defaults are relative to the current directory.
    const fs::path input = argc > 1 ? fs::path(argv[1]) : fs::path("samples/sample.mp4");
    const fs::path outputDir = argc > 2 ? fs::path(argv[2]) : fs::path("build/demo");

    IClassFactory* factory = nullptr;
    // Calling the module's entry point directly takes no class lookup by COM, so this step does
    // not depend on the converter being registered.
    HRESULT hr = DllGetClassObject(CLSID_CVideoConverter, IID_IClassFactory,
                                   reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) {
        std::cerr << "DllGetClassObject failed: " << Hresult(hr) << "\n";
        return 1;
    }
    IVideoConverter2* converter = nullptr;
    hr = factory->CreateInstance(nullptr, IID_IVideoConverter2,
                                 reinterpret_cast<void**>(&converter));
    // The factory is needed for one object only. Releasing it before the result is checked covers
    // success and failure alike.
    factory->Release();
    if (FAILED(hr)) {
        std::cerr << "Creating the converter failed: " << Hresult(hr)
                  << " (are the FFmpeg libraries installed?)\n";
        return 1;
    }
    // A second counted reference to the same converter, through the interface used below for error
    // codes and progress. It is released separately at the end.
    IVideoConverter5* progress = Query<IVideoConverter5>(converter, IID_IVideoConverter5);

    // The versions printed below come from calls into the bound libraries, so they describe the
    // files listed beside them and not the headers this program was compiled with.
    const media::CAVFormatFunctions& avformat = media::GetAvFormatLib();
    const media::CAVCodecFunctions& avcodec = media::GetAvCodecLib();
    const media::CAVUtilFunctions& avutil = media::GetAvUtilLib();
    std::cout << "FFmpeg libraries bound:\n"
              << "  " << avformat.m_library.FilePath().string() << "  "
              << Version(avformat.avformat_version()) << "\n"
              << "  " << avcodec.m_library.FilePath().string() << "  "
              << Version(avcodec.avcodec_version()) << "\n"
              << "  " << avutil.m_library.FilePath().string() << "  "
              << Version(avutil.avutil_version()) << "\n\n";

    // From here on a failure sets this status instead of returning, so that control still reaches
    // the Release calls at the end.
    int status = 0;
    // The temporary string lives until the whole condition is evaluated, so the pointer from Get()
    // is valid throughout the call.
    if (FAILED(hr = converter->Open(Bstr(input).Get()))) {
        TORVConverterErrorCode code = ORV_CONVERTER_ERROR_SUCCESS;
        progress->GetConverterLastError(&code);
        std::cerr << "Open " << input << " failed: " << Hresult(hr) << ", error " << code << "\n";
        status = 1;
    } else {
        com::CBstr container, video, audio;
        LONG width = 0, height = 0, rate = 0, channels = 0;
        double duration = 0, fps = 0;
        converter->get_OriginalFileFormat(container.Receive());
        converter->get_OriginalVideoCodec(video.Receive());
        converter->get_OriginalAudioCodec(audio.Receive());
        converter->get_OriginalVideoWidth(&width);
        converter->get_OriginalVideoHeight(&height);
        converter->get_OriginalVideoFrameRate(&fps);
        converter->get_OriginalAudioSampleRate(&rate);
        converter->get_OriginalAudioChannels(&channels);
        converter->get_Duration(&duration);
        std::cout << input.string() << ": " << Text(container.Get()) << ", " << duration
                  << " s\n  video " << Text(video.Get()) << " " << width << "x" << height << " "
                  << fps << " fps\n  audio " << Text(audio.Get()) << " " << rate << " Hz, "
                  << channels << " channels\n\n";

        // Creates missing parent directories too, and accepts a directory that already exists.
        fs::create_directories(outputDir);
        const fs::path output = outputDir / "sample-h264.mp4";
        converter->SetOutputVideoFormat(ORV_VIDEO_FORMAT_H264_MAIN, 640, 360, 25, 800000);
        converter->SetOutputAudioFormat(ORV_AUDIO_FORMAT_AAC, 128000, 44100, 2);
        // Taken before Save, so the time spent inside that call counts as well.
        const auto start = std::chrono::steady_clock::now();
        converter->Save(Bstr(output).Get());
        std::cout << "  converting to " << output.string() << " (H.264/AAC, 640x360)\n";
        // `shown` starts at a value that ends the loop before it could be printed, so the first
        // real position is printed even when it is 0.
        double time = 0, shown = -1;
        TORVConverterErrorCode code = ORV_CONVERTER_ERROR_SUCCESS;
        TORVConverterErrorCode failure = ORV_CONVERTER_ERROR_SUCCESS;
        for (;;) {
            progress->GetTimeProcessedEx(&time, &code);
            // Keeps the last error seen, since a later poll may report success again. It stands
            // before the end check so that a code delivered with the final poll is not lost.
            if (code != ORV_CONVERTER_ERROR_SUCCESS) failure = code;
            // -1.0 is a marker for the end and not a computed time, so the exact comparison is
            // sound. It is the only way out of the loop.
            if (time == -1.0) break;
            // Prints only when the position has changed: polls of 0, 0 and 1.5 give two lines.
            if (time != shown) std::cout << "    " << time << " of " << duration << " s\n";
            shown = time;
            // Limits polling to about 20 times a second. The measured time can therefore run past
            // the real end by about one pause.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Reached after a failed conversion as well as after a good one.
        converter->Close();
        if (failure != ORV_CONVERTER_ERROR_SUCCESS) {
            std::cout << "\n  conversion failed with error " << failure << "\n";
            status = 1;
        } else {
            std::cout << "  done in " << seconds << " s\n";
        }

        const fs::path frame = outputDir / "sample-frame.jpg";
        // Takes the frame from the middle, at 5 s for a sample of 10 s, and tries it even when the
        // conversion failed.
        hr = converter->SaveFrame(Bstr(frame).Get(), duration / 2);
        std::cout << "  frame at " << duration / 2
                  << " s: " << (SUCCEEDED(hr) ? frame.string() : "failed " + Hresult(hr)) << "\n";
        // The status is only ever raised, so a good frame does not hide a failed conversion.
        if (FAILED(hr)) status = 1;
    }

    // Each pointer holds its own reference, so releasing one does not make up for the other.
    if (progress) progress->Release();
    converter->Release();
    return status;
}
