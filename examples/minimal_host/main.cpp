// A minimal host of the Muravel component: it creates the converter by its ProgID (the module
// must be registered: `muravel register`), converts a file and waits for the end.
//
//     muravel-host-example INPUT OUTPUT.mp4
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "host/activation.h"
#include "muravel/muravel.h"

namespace {

// UTF-8 to a BSTR (the contract's strings are UTF-16).
BSTR ToBstr(const std::string& text) {
    // Decodes by hand, one lead byte per round. Input is taken to be UTF-8 already; malformed
    // sequences are not rejected, only kept from reading past the end.
    std::u16string wide;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        // The shift leaves just the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two
        // or three following bytes. E2 82 AC starts as 0x02, becomes 0x82, then 0x20AC.
        char32_t code = extra == 0 ? c : c & (0x3F >> extra);
        // The size test stops a sequence cut off at the end of the text; i then steps past the
        // size and the outer loop ends.
        for (int k = 1; k <= extra && i + k < text.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += extra + 1;
        if (code >= 0x10000) {
            // Code points beyond 16 bits need a surrogate pair: 0x1F600 leaves 0xF600, giving
            // 0xD83D and 0xDE00.
            wide += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            wide += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            wide += static_cast<char16_t>(code);
        }
    }
    // The caller owns the result and must release it with SysFreeString.
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s INPUT OUTPUT.mp4\n", argv[0]);
        return 2;
    }
    CLSID clsid{};
    if (FAILED(CLSIDFromProgID(u"Muravel.VideoConverter", &clsid))) {
        std::fprintf(stderr, "Muravel is not registered (run: muravel register)\n");
        return 1;
    }
    IVideoConverter5* converter = nullptr;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IVideoConverter5,
                                reinterpret_cast<void**>(&converter)))) {
        std::fprintf(stderr, "the converter could not be created\n");
        return 1;
    }

    BSTR input = ToBstr(argv[1]);
    BSTR output = ToBstr(argv[2]);
    TORVConverterErrorCode code = ORV_CONVERTER_ERROR_SUCCESS;
    int status = 0;
    if (FAILED(converter->Open(input))) {
        converter->GetConverterLastError(&code);
        std::fprintf(stderr, "cannot open %s: error %d\n", argv[1], code);
        status = 1;
    } else {
        converter->SetOutputVideoFormat(ORV_VIDEO_FORMAT_H264_MAIN, 640, 360, 25, 800000);
        converter->SetOutputAudioFormat(ORV_AUDIO_FORMAT_AAC, 128000, 44100, 2);
        converter->Save(output);
        double seconds = 0;
        // Save is followed by polling: a time of -1 marks the end, and any code other than success
        // stops the loop too. The code from the last poll decides the exit status after Close.
        do {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            converter->GetTimeProcessedEx(&seconds, &code);
            if (seconds >= 0) std::printf("%.0f s converted\n", seconds);
        } while (seconds != -1.0 && code == ORV_CONVERTER_ERROR_SUCCESS);
        converter->Close();
        if (code != ORV_CONVERTER_ERROR_SUCCESS) {
            std::fprintf(stderr, "conversion failed: error %d\n", code);
            status = 1;
        }
    }
    SysFreeString(input);
    SysFreeString(output);
    // The release comes before CoFreeUnusedLibraries, since a module still serving an object
    // cannot be unloaded.
    converter->Release();
    CoFreeUnusedLibraries();
    return status;
}
