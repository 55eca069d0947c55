// The demo: creates a converter the way a host does (the module's class object and its
// factory), then shows the media libraries the component bound and the object's default settings.
#include <cstdio>
#include <iostream>
#include <string>

#include "converter/video_converter.h"
#include "media/av_libs.h"
#include "module/exports.h"
#include "muravel/guids.h"
#include "platform/text.h"

namespace {

std::string Version(unsigned packed) {
    return std::to_string(packed >> 16) + "." + std::to_string((packed >> 8) & 0xFF) + "." +
           std::to_string(packed & 0xFF);
}

std::string Text(const com::CBstr& text) {
    return text.IsNull() ? "(none)"
                         : platform::WideToUtf8Lossy(platform::Utf16ToWideLossy(text.View()));
}

std::string Hresult(HRESULT hr) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(hr));
    return buffer;
}

}  // namespace

int main() {
    IClassFactory* factory = nullptr;
    HRESULT hr = DllGetClassObject(CLSID_CVideoConverter, IID_IClassFactory,
                                   reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) {
        std::cerr << "DllGetClassObject failed: " << Hresult(hr) << "\n";
        return 1;
    }
    IVideoConverter* converter = nullptr;
    hr =
        factory->CreateInstance(nullptr, IID_IVideoConverter, reinterpret_cast<void**>(&converter));
    factory->Release();
    if (FAILED(hr)) {
        std::cerr << "Creating the converter failed: " << Hresult(hr)
                  << " (are the FFmpeg libraries installed?)\n";
        return 1;
    }
    std::cout << "Muravel converter " << com::GuidToString(CLSID_CVideoConverter) << " created\n\n";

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

    const CVideoConverter& c = *CVideoConverter::FromUnknown(converter);
    std::cout << "Default settings:\n"
              << "  output video format   " << c.m_nOutputVideoFormat << "\n"
              << "  picture size          " << c.m_nOutputVideoWidth << "x"
              << c.m_nOutputVideoHeight << "\n";
    std::printf("  frame rate            %.17g fps\n", c.m_dOutputVideoFrameRate);
    std::cout << "  video bit rate        " << c.m_nOutputVideoBitrate << " bit/s\n"
              << "  output audio format   " << c.m_nOutputAudioFormat << "\n"
              << "  audio bit rate        " << c.m_nOutputAudioBitrate << " (tool's choice)\n"
              << "  sample rate           " << c.m_nOutputAudioSampleRate << " (tool's choice)\n"
              << "  channels              " << c.m_nOutputAudioChannels << " (tool's choice)\n"
              << "  interval              start " << c.m_dStartOffset << " s, duration "
              << c.m_dIntervalDuration << " (to the end)\n"
              << "  title                 " << Text(c.m_bstrTitle) << "\n"
              << "  video options        ";
    c.m_videoOptions.With([](const TOptionsMap& options) {
        for (const auto& [name, value] : options)
            std::cout << " " << platform::WideToUtf8Lossy(name) << "=\""
                      << platform::WideToUtf8Lossy(value) << "\"";
    });
    std::cout << "\n  last error            " << c.m_lastError.Get() << "\n";

    converter->Release();
    std::cout << "\nDllCanUnloadNow: " << (DllCanUnloadNow() == S_OK ? "yes" : "no") << "\n";
    return 0;
}
