// Feeds arbitrary bytes to Open as a media file, read as Open reads every input: through the file
// protocol alone and the allowed demuxers (media/file_input.h). Every input must end in S_OK or
// E_FAIL with an error code, leave nothing behind, and keep the object usable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "com/bstr.h"
#include "converter/video_converter.h"
#include "muravel/guids.h"
#include "platform/text.h"

namespace {

CVideoConverter* Converter() {
    // Created on the first call and shared by all later inputs in the process, so state left by
    // one input is still there when the next is opened.
    static CVideoConverter* converter = [] {
        void* face = nullptr;
        if (CVideoConverter::CreateInstance(IID_IVideoConverter6, &face) != S_OK) std::abort();
        return CVideoConverter::FromUnknown(static_cast<IVideoConverter6*>(face));
    }();
    return converter;
}

const std::filesystem::path& InputPath() {
    // The random part keeps parallel fuzzing processes off each other's file; within a process the
    // one path is overwritten for each input.
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("muravel-fuzz-" + std::to_string(std::random_device{}()) + ".bin");
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        // The inner scope closes the stream, so the bytes are flushed before Open reads the file.
        std::ofstream out(InputPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const com::CBstr name(*platform::Utf8ToUtf16(InputPath().string()));
    const HRESULT result = Converter()->Open(name.Get());
    // Starts as an error so that a successful Open whose code is never filled in trips the check
    // for S_OK below.
    TORVConverterErrorCode code = ORV_CONVERTER_ERROR_INTERNAL;
    Converter()->GetConverterLastError(&code);
    if (result != S_OK && result != E_FAIL) std::abort();
    if (result == S_OK && code != ORV_CONVERTER_ERROR_SUCCESS) std::abort();
    if (result == E_FAIL && code == ORV_CONVERTER_ERROR_SUCCESS) std::abort();
    return 0;
}
