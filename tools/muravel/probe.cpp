// muravel probe FILE... [--json]: what Open found, as it is in the file.
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "commands.h"
#include "host/program_support.h"
#include "names.h"
#include "readable_values.h"
#include "text.h"
#include "usage.h"

namespace muravel_cli {

namespace {

using nlohmann::json;

// The contract's numbers use 0 (and texts "") for what the file does not tell: null in JSON.
json Known(long value) { return value > 0 ? json(value) : json(nullptr); }
// The comparison sends 0, negative values and NaN alike to null. With overloads for long and
// double an int argument would be ambiguous, which is why callers cast whole numbers to long.
json Known(double value) { return value > 0 ? json(value) : json(nullptr); }
json Known(const std::string& value) { return value.empty() ? json(nullptr) : json(value); }

std::string CodecName(IAVInformationExtractor2& info, LONG codec) {
    com::CBstr name;
    info.GetCodecName(static_cast<TORVMediaCodecType>(codec), name.Receive());
    return FromBstr(name.Get());
}

json VideoStreamJson(IAVInformationExtractor2& info, const TORVVideoStreamOptions& s,
                     const std::string& codec) {
    // A list of pairs that each start with a string becomes a JSON object. The id, index and
    // format numbers do not go through Known, which would turn an index of 0 into null. Read
    // passes an empty codec, so "codec" starts as null and is filled in afterwards.
    return {{"nId", s.nId},
            {"nIndex", s.nIndex},
            {"nWidth", Known(static_cast<long>(s.nWidth))},
            {"nHeight", Known(static_cast<long>(s.nHeight))},
            {"nBitRate", Known(static_cast<long>(s.nBitRate))},
            {"dFrameRate", Known(s.dFrameRate)},
            {"nPixelFormat", s.nPixelFormat},
            {"nNativeFormatType", s.nNativeFormatType},
            {"nFormatType", static_cast<int>(s.nFormatType)},
            {"codec", Known(codec)},
            {"codecName", Known(CodecName(info, s.nNativeFormatType))}};
}

json AudioStreamJson(IAVInformationExtractor2& info, const TORVAudioStreamOptions& s,
                     const std::string& codec) {
    return {{"nId", s.nId},
            {"nIndex", s.nIndex},
            {"nBitRate", Known(static_cast<long>(s.nBitRate))},
            {"nSampleRate", Known(static_cast<long>(s.nSampleRate))},
            {"nChannels", Known(static_cast<long>(s.nChannels))},
            {"nSampleFormat", s.nSampleFormat},
            {"nNativeFormatType", s.nNativeFormatType},
            {"nFormatType", static_cast<int>(s.nFormatType)},
            {"codec", Known(codec)},
            {"codecName", Known(CodecName(info, s.nNativeFormatType))}};
}

// Open tells a turned picture only in its log ("Video rotation: 90"); nullopt when it told none.
std::optional<int> VideoRotationSince(std::size_t mark) {
    // Only text logged after the mark is searched, so a rotation told for an earlier file is not
    // picked up. If there are several mentions, the last one wins.
    const std::string text = LogTextSince(mark);
    constexpr std::string_view kWords = " CVT Video rotation: ";
    const std::size_t at = text.rfind(kWords);
    if (at == std::string::npos) return std::nullopt;
    try {
        // The words are 21 characters long, so a match at 100 puts the number at 121. stoi stops
        // at the first character after the digits, so the rest of the log does not matter.
        return std::stoi(text.substr(at + kWords.size()));
    } catch (const std::exception&) {
        // stoi throws when no number follows or it does not fit int; both count as no rotation
        // told.
        return std::nullopt;
    }
}

// Wraps the receiving and converting around a getter that fills a BSTR, so that Read can use a
// text property as one expression.
template <typename Getter>
std::string Text(Getter getter) {
    com::CBstr text;
    getter(text.Receive());
    return FromBstr(text.Get());
}

// What the component found in `file`, with the contract's property names; nullopt (the failure
// reported) when it cannot be opened.
std::optional<json> Read(const CComponent& component, const std::string& file, int& status) {
    // Each file gets its own converter. v and info refer to what c holds, so c has to live as long
    // as they are used.
    CComponent::TConverter c = component.CreateConverter();
    IVideoConverter4& v = *c.streams.Get();
    IAVInformationExtractor2& info = *c.info.Get();
    // Taken before Open, because the rotation is found in what Open logs.
    const std::size_t logMark = LogMark();
    const HRESULT opened = v.Open(ToBstr(file).Get());
    TORVConverterErrorCode code = ORV_CONVERTER_ERROR_SUCCESS;
    c.progress->GetConverterLastError(&code);
    // Both must be good: the last error counts even when Open's own result is a success.
    if (FAILED(opened) || code != ORV_CONVERTER_ERROR_SUCCESS) {
        status = ReportOpenFailure(file, code);
        return std::nullopt;
    }
    // l and d are reused for one property after another; the comma operator finishes each getter
    // before Known reads the variable.
    LONG l = 0;
    double d = 0;
    json out;
    out["File"] = file;
    // A size that cannot be had becomes 0 and so null, the same as for an empty file.
    out["FileSize"] = Known(static_cast<long>(host::FileSize(file).value_or(0)));
    out["OriginalFileFormat"] = Known(Text([&](BSTR* p) { return v.get_OriginalFileFormat(p); }));
    v.get_Duration(&d), out["Duration"] = Known(d);
    const std::string videoCodec = Text([&](BSTR* p) { return v.get_OriginalVideoCodec(p); });
    out["OriginalVideoCodec"] = Known(videoCodec);
    v.get_OriginalVideoWidth(&l), out["OriginalVideoWidth"] = Known(static_cast<long>(l));
    v.get_OriginalVideoHeight(&l), out["OriginalVideoHeight"] = Known(static_cast<long>(l));
    v.get_OriginalVideoFrameRate(&d), out["OriginalVideoFrameRate"] = Known(d);
    v.get_OriginalVideoBitrate(&l), out["OriginalVideoBitrate"] = Known(static_cast<long>(l));
    v.get_OriginalVideoDARx(&l), out["OriginalVideoDARx"] = Known(static_cast<long>(l));
    v.get_OriginalVideoDARy(&l), out["OriginalVideoDARy"] = Known(static_cast<long>(l));
    const std::string audioCodec = Text([&](BSTR* p) { return v.get_OriginalAudioCodec(p); });
    out["OriginalAudioCodec"] = Known(audioCodec);
    v.get_OriginalAudioSampleRate(&l), out["OriginalAudioSampleRate"] = Known(static_cast<long>(l));
    v.get_OriginalAudioChannels(&l), out["OriginalAudioChannels"] = Known(static_cast<long>(l));
    v.get_OriginalAudioBitrate(&l), out["OriginalAudioBitrate"] = Known(static_cast<long>(l));
    // Tested for nullopt rather than passed through Known, so a told rotation of 0 stays 0.
    const std::optional<int> rotation = VideoRotationSince(logMark);
    out["Rotation"] = rotation ? json(*rotation) : json(nullptr);
    out["Title"] = Known(Text([&](BSTR* p) { return v.get_Title(p); }));
    out["Artist"] = Known(Text([&](BSTR* p) { return v.get_Artist(p); }));
    out["Album"] = Known(Text([&](BSTR* p) { return v.get_Album(p); }));
    v.get_Year(&l), out["Year"] = Known(static_cast<long>(l));
    out["Comment"] = Known(Text([&](BSTR* p) { return v.get_Comment(p); }));
    v.get_Track(&l), out["Track"] = Known(static_cast<long>(l));
    out["LastError"] = static_cast<int>(code);
    ULONG count = 0;
    out["VideoStreams"] = json::array();
    info.GetInputVideoStreamCount(&count);
    for (ULONG i = 0; i < count; ++i) {
        // A stream that cannot be read is left out, so the array can be shorter than count.
        TORVVideoStreamOptions stream{};
        if (SUCCEEDED(info.GetInputVideoStream(i, &stream)))
            out["VideoStreams"].push_back(VideoStreamJson(info, stream, std::string()));
    }
    out["AudioStreams"] = json::array();
    info.GetInputAudioStreamCount(&count);
    for (ULONG i = 0; i < count; ++i) {
        TORVAudioStreamOptions stream{};
        if (SUCCEEDED(info.GetInputAudioStream(i, &stream)))
            out["AudioStreams"].push_back(AudioStreamJson(info, stream, std::string()));
    }
    // Open names the codec of the default streams only; streams of the same codec share it.
    for (const char* kind : {"VideoStreams", "AudioStreams"}) {
        json& streams = out[kind];
        const std::string& named = kind[0] == 'V' ? videoCodec : audioCodec;
        // Without a stream there is no streams[0] to compare with, and an empty name would put ""
        // where null belongs.
        if (streams.empty() || named.empty()) continue;
        // Stream 0 stands for the default one: with native types A, A and B the first two get its
        // codec name and the third keeps null.
        for (json& stream : streams)
            if (stream["nNativeFormatType"] == streams[0]["nNativeFormatType"])
                stream["codec"] = named;
    }
    return out;
}

// Strings are taken out with get because dump would put quotes around them; numbers go through
// dump, so 1280 gives "1280".
std::string Or(const json& value, const std::string& unknown) {
    if (value.is_null()) return unknown;
    if (value.is_string()) return value.get<std::string>();
    return value.dump();
}

// Prefers the codec Open named, then the name looked up from the native format type.
std::string StreamCodec(const json& s) {
    if (!s["codec"].is_null()) return s["codec"].get<std::string>();
    if (!s["codecName"].is_null()) return s["codecName"].get<std::string>();
    return "unknown codec";
}

// Reads a const json, where [] requires the key to exist, so Read has to set each key used here
// even if its value is null. The text is gathered first and written in one go, so a get that
// throws on a wrong type prints nothing of the file.
void PrintText(const json& out) {
    std::ostringstream text;
    text << out["File"].get<std::string>() << ": "
         << Or(out["OriginalFileFormat"], "unknown format") << ", "
         << (out["Duration"].is_null() ? "unknown duration"
                                       : MediaTimeText(out["Duration"].get<double>()));
    if (!out["FileSize"].is_null())
        text << ", " << FileSizeText(out["FileSize"].get<std::uint64_t>());
    text << "\n";
    for (const json& s : out["VideoStreams"]) {
        text << "  video #" << s["nIndex"].get<int>() << ": " << StreamCodec(s) << " "
             << Or(s["nWidth"], "?") << "x" << Or(s["nHeight"], "?") << ", "
             << (s["dFrameRate"].is_null() ? "unknown frame rate"
                                           : FrameRateText(s["dFrameRate"].get<double>()) + " fps")
             << ", " << BitRateText(s["nBitRate"].is_null() ? 0 : s["nBitRate"].get<long>());
        // The rotation is kept for the file, not for a stream, so it is printed only with a video
        // stream that has the first one's index.
        if (!out["Rotation"].is_null() && s["nIndex"] == out["VideoStreams"][0]["nIndex"])
            text << ", turned " << out["Rotation"].get<int>() << "° (shown upright)";
        text << "\n";
    }
    for (const json& s : out["AudioStreams"]) {
        const long channels = s["nChannels"].is_null() ? 0 : s["nChannels"].get<long>();
        text << "  audio #" << s["nIndex"].get<int>() << ": " << StreamCodec(s) << ", "
             << (s["nSampleRate"].is_null() ? "unknown rate"
                                            : std::to_string(s["nSampleRate"].get<long>()) + " Hz")
             << ", "
             << (channels == 0
                     ? std::string("unknown channels")
                     : std::to_string(channels) + (channels == 1 ? " channel" : " channels"))
             << ", " << BitRateText(s["nBitRate"].is_null() ? 0 : s["nBitRate"].get<long>())
             << "\n";
    }
    // Half a ratio says nothing, so both numbers must be known; 16 and 9 print as "16:9".
    if (!out["OriginalVideoDARx"].is_null() && !out["OriginalVideoDARy"].is_null())
        text << "  display aspect " << out["OriginalVideoDARx"].get<long>() << ":"
             << out["OriginalVideoDARy"].get<long>() << "\n";
    // Open's tags are what a conversion writes: the file's own, the component's defaults (title
    // from the file name, this year) where the file has none.
    std::string tags;
    // Or copes with both kinds of tag: Title is text, while Year and Track are numbers.
    for (const char* tag : {"Title", "Artist", "Album", "Year", "Comment", "Track"})
        if (!out[tag].is_null()) tags += std::string("    ") + tag + ": " + Or(out[tag], "") + "\n";
    if (!tags.empty())
        text << "  tags a conversion writes (the file's, else the defaults):\n" << tags;
    std::cout << text.str();
}

}  // namespace

// Goes through the files in order and carries on after a failure. Text is printed file by file;
// JSON is gathered and printed once at the end.
int Probe(const CComponent& component, const std::vector<std::string>& files, bool asJson) {
    int status = kStatusDone;
    json all = json::array();
    for (const std::string& file : files) {
        int failure = kStatusDone;
        const std::optional<json> out = Read(component, file, failure);
        if (!out) {
            // Keeps the first failure: if the second and third file fail, the second's status is
            // returned, even though the first file was printed.
            if (status == kStatusDone) status = failure;
            continue;
        }
        // The shape of the JSON follows the number of files asked for, not of those read: two
        // files of which one fails still print an array, with one element, while a single file
        // prints its object alone.
        if (asJson)
            all.push_back(*out);
        else
            PrintText(*out);
    }
    // A single file whose probe failed leaves standard output empty, so a script stops there.
    if (asJson && !all.empty()) std::cout << (files.size() == 1 ? all[0] : all).dump(2) << "\n";
    return status;
}

}  // namespace muravel_cli
