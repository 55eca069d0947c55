// muravel probe FILE [--json]: what Open found.
#include <iostream>
#include <nlohmann/json.hpp>

#include "commands.h"
#include "names.h"
#include "text.h"

namespace muravel_cli {

namespace {

nlohmann::json VideoStreamJson(const TORVVideoStreamOptions& s) {
    return {{"nId", s.nId},
            {"nIndex", s.nIndex},
            {"nWidth", s.nWidth},
            {"nHeight", s.nHeight},
            {"nBitRate", s.nBitRate},
            {"dFrameRate", s.dFrameRate},
            {"nPixelFormat", s.nPixelFormat},
            {"nNativeFormatType", s.nNativeFormatType},
            {"nFormatType", static_cast<int>(s.nFormatType)}};
}

nlohmann::json AudioStreamJson(const TORVAudioStreamOptions& s) {
    return {{"nId", s.nId},
            {"nIndex", s.nIndex},
            {"nBitRate", s.nBitRate},
            {"nSampleRate", s.nSampleRate},
            {"nChannels", s.nChannels},
            {"nSampleFormat", s.nSampleFormat},
            {"nNativeFormatType", s.nNativeFormatType},
            {"nFormatType", static_cast<int>(s.nFormatType)}};
}

template <typename Getter>
std::string Text(Getter getter) {
    com::CBstr text;
    getter(text.Receive());
    return FromBstr(text.Get());
}

}  // namespace

int ReportFailure(const std::string& what, TORVConverterErrorCode code) {
    std::cerr << "muravel: " << what << ": " << ErrorCodeName(code) << " (" << code
              << "): " << ErrorCodeMeaning(code) << "\n";
    return code == ORV_CONVERTER_ERROR_SUCCESS ? 1 : 10 + static_cast<int>(code);
}

int Probe(const CComponent& component, const std::string& file, bool json) {
    CComponent::TConverter c = component.CreateConverter();
    IVideoConverter4& v = *c.streams.Get();
    const HRESULT opened = v.Open(ToBstr(file).Get());
    TORVConverterErrorCode code = ORV_CONVERTER_ERROR_SUCCESS;
    c.progress->GetConverterLastError(&code);
    if (FAILED(opened) && !json) return ReportFailure("cannot open " + file, code);

    LONG l = 0;
    double d = 0;
    nlohmann::json out;
    out["OriginalFileFormat"] = Text([&](BSTR* p) { return v.get_OriginalFileFormat(p); });
    v.get_Duration(&d), out["Duration"] = d;
    out["OriginalVideoCodec"] = Text([&](BSTR* p) { return v.get_OriginalVideoCodec(p); });
    v.get_OriginalVideoWidth(&l), out["OriginalVideoWidth"] = l;
    v.get_OriginalVideoHeight(&l), out["OriginalVideoHeight"] = l;
    v.get_OriginalVideoFrameRate(&d), out["OriginalVideoFrameRate"] = d;
    v.get_OriginalVideoBitrate(&l), out["OriginalVideoBitrate"] = l;
    v.get_OriginalVideoDARx(&l), out["OriginalVideoDARx"] = l;
    v.get_OriginalVideoDARy(&l), out["OriginalVideoDARy"] = l;
    out["OriginalAudioCodec"] = Text([&](BSTR* p) { return v.get_OriginalAudioCodec(p); });
    v.get_OriginalAudioSampleRate(&l), out["OriginalAudioSampleRate"] = l;
    v.get_OriginalAudioChannels(&l), out["OriginalAudioChannels"] = l;
    v.get_OriginalAudioBitrate(&l), out["OriginalAudioBitrate"] = l;
    out["Title"] = Text([&](BSTR* p) { return v.get_Title(p); });
    out["Artist"] = Text([&](BSTR* p) { return v.get_Artist(p); });
    out["Album"] = Text([&](BSTR* p) { return v.get_Album(p); });
    v.get_Year(&l), out["Year"] = l;
    out["Comment"] = Text([&](BSTR* p) { return v.get_Comment(p); });
    v.get_Track(&l), out["Track"] = l;
    out["LastError"] = static_cast<int>(code);
    ULONG count = 0;
    out["VideoStreams"] = nlohmann::json::array();
    c.info->GetInputVideoStreamCount(&count);
    for (ULONG i = 0; i < count; ++i) {
        TORVVideoStreamOptions stream{};
        if (SUCCEEDED(c.info->GetInputVideoStream(i, &stream)))
            out["VideoStreams"].push_back(VideoStreamJson(stream));
    }
    out["AudioStreams"] = nlohmann::json::array();
    c.info->GetInputAudioStreamCount(&count);
    for (ULONG i = 0; i < count; ++i) {
        TORVAudioStreamOptions stream{};
        if (SUCCEEDED(c.info->GetInputAudioStream(i, &stream)))
            out["AudioStreams"].push_back(AudioStreamJson(stream));
    }

    if (json) {
        std::cout << out.dump(2) << "\n";
        return FAILED(opened) ? ReportFailure("cannot open " + file, code) : 0;
    }
    std::cout << file << ": " << out["OriginalFileFormat"].get<std::string>() << ", "
              << out["Duration"].get<double>() << " s\n";
    for (const auto& s : out["VideoStreams"])
        std::cout << "  video #" << s["nIndex"] << ": "
                  << out["OriginalVideoCodec"].get<std::string>() << " " << s["nWidth"] << "x"
                  << s["nHeight"] << ", " << s["dFrameRate"] << " fps, "
                  << s["nBitRate"].get<int>() / 1000 << " kbit/s\n";
    for (const auto& s : out["AudioStreams"])
        std::cout << "  audio #" << s["nIndex"] << ": " << s["nSampleRate"] << " Hz, "
                  << s["nChannels"] << " channels, " << s["nBitRate"].get<int>() / 1000
                  << " kbit/s\n";
    if (out["OriginalVideoDARx"] != 0)
        std::cout << "  display aspect " << out["OriginalVideoDARx"] << ":"
                  << out["OriginalVideoDARy"] << "\n";
    for (const char* tag : {"Title", "Artist", "Album", "Comment"})
        if (!out[tag].get<std::string>().empty())
            std::cout << "  " << tag << ": " << out[tag].get<std::string>() << "\n";
    return 0;
}

}  // namespace muravel_cli
