// The catalogue as the module answers it: every catalogue method of the converter's
// IAVInformationExtractor2 face and of the direct entry's IMediaTranscoder, for every code.
#include <cstdio>
#include <string>

#include "com/bstr.h"
#include "road_dump/codes.h"
#include "road_dump/dump_text.h"
#include "road_dump/module_faces.h"
#include "road_dump/sections.h"

namespace road_dump {

namespace {

// The cast to unsigned matches what %X expects and keeps the bit pattern, so a failure, which is
// negative as an HRESULT, prints in its usual form: E_POINTER gives 0x80004003. Two characters of
// prefix, eight digits and the terminator fit the buffer of 16.
std::string HResult(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

// A name out of a BSTR method: the result and the text (a null BSTR shows as "null").
template <typename Call>
void AddName(CLine& line, const char* name, Call call) {
    com::CBstr text;
    const HRESULT hr = call(text.Receive());
    // The result is written whether or not the call succeeded, and the text follows in either
    // case, so a method that fails yet still hands out a name shows both facts.
    line.Add(std::string(name) + "-hr", HResult(hr));
    // An empty but non-null BSTR takes the other branch, where ShellWord turns it into '', so the
    // line tells it apart from a null one.
    if (text.IsNull())
        line.Add(name, "null");
    else
        line.Word(name, text.View());
}

// Writes one line per code, and the codes include values outside the enumerations, so the answers
// to unknown codes are recorded next to those to known ones.
void DumpComFormats(IAVInformationExtractor2& face) {
    for (const int code : VideoFormatCodes()) {
        const auto format = static_cast<TORVVideoFormatType>(code);
        CLine line("catalogue-com video-format");
        line.Add("code", code);
        AddName(line, "name", [&](BSTR* out) { return face.GetVideoFormatName(format, out); });
        // Both start as unknown so that a call which refuses the code without writing to them
        // prints fixed values instead of leftovers from the stack, which would differ between
        // runs.
        TORVMediaContainerType container = ORV_MEDIA_CONTAINER_UNKNOWN;
        TORVMediaCodecType codec = ORV_MEDIA_CODEC_ID_UNKNOWN;
        // The container and codec are read in the same chain that makes the call. This relies on
        // C++17 order: the left part of a chained call, with its arguments, is finished before the
        // arguments of the next Add are evaluated.
        line.Add("expose-hr", HResult(face.ExposeVideoFormat(format, &container, &codec)))
            .Add("container", static_cast<int>(container))
            .Add("codec", static_cast<int>(codec));
        AddName(line, "codec-name", [&](BSTR* out) { return face.GetCodecByFormat(format, out); });
        line.Print();
    }
    for (const int code : AudioFormatCodes()) {
        CLine line("catalogue-com audio-format");
        line.Add("code", code);
        AddName(line, "name", [&](BSTR* out) {
            return face.GetAudioFormatName(static_cast<TORVAudioFormatType>(code), out);
        });
        line.Print();
    }
    for (const int code : CodecCodes()) {
        CLine line("catalogue-com codec");
        line.Add("code", code);
        AddName(line, "name", [&](BSTR* out) {
            return face.GetCodecName(static_cast<TORVMediaCodecType>(code), out);
        });
        line.Print();
    }
}

// The list through its count and by index, one index past its end included.
template <typename Format, typename Count, typename ByIndex>
void DumpComList(const char* context, Count count, ByIndex byIndex) {
    // Stays 0 if the count call fails without writing, and the loop below then still asks for
    // index 0.
    ULONG size = 0;
    const HRESULT counted = count(&size);
    CLine(context).Add("count-hr", HResult(counted)).Add("count", size).Print();
    // With a count of 3 this asks for indexes 0 to 3, and the last answer records how the method
    // treats an index just past the end.
    for (ULONG index = 0; index <= size; ++index) {
        // Zeroed anew for each index, so a refused index shows 0 and not the format of the index
        // before it.
        Format format{};
        const HRESULT hr = byIndex(index, &format);
        CLine(context)
            .Add("index", index)
            .Add("hr", HResult(hr))
            .Add("format", static_cast<int>(format))
            .Print();
    }
}

// Passes a null output pointer to each method with an otherwise ordinary code or index 0, so the
// HRESULT printed is the answer to the pointer. ExposeVideoFormat gets both of its pointers null
// at once.
void DumpComPointers(IAVInformationExtractor2& face) {
    CLine("catalogue-com null-pointers")
        .Add("video-name", HResult(face.GetVideoFormatName(ORV_VIDEO_FORMAT_MPEG4, nullptr)))
        .Add("audio-name", HResult(face.GetAudioFormatName(ORV_AUDIO_FORMAT_AAC, nullptr)))
        .Add("codec-name", HResult(face.GetCodecName(ORV_MEDIA_CODEC_ID_H264, nullptr)))
        .Add("codec-by-format", HResult(face.GetCodecByFormat(ORV_VIDEO_FORMAT_MPEG4, nullptr)))
        .Add("expose", HResult(face.ExposeVideoFormat(ORV_VIDEO_FORMAT_MPEG4, nullptr, nullptr)))
        .Add("video-count", HResult(face.GetNumberOfSupportedVideoFormats(nullptr)))
        .Add("audio-count", HResult(face.GetNumberOfSupportedAudioFormats(nullptr)))
        .Add("video-by-index", HResult(face.GetSupportedVideoFormatByIndex(0, nullptr)))
        .Add("audio-by-index", HResult(face.GetSupportedAudioFormatByIndex(0, nullptr)))
        .Print();
}

// A name into the direct entry's 100-byte buffer.
template <typename Call>
void AddDirectName(CLine& line, const char* name, Call call) {
    // Zeroed so that a call which writes nothing leaves an empty string, printed as ''.
    char text[kMediaTranscoderNameSize] = {};
    // The call runs while the first Add's arguments are evaluated, before Word reads the buffer;
    // swapping the two would print the empty buffer. The string_view ends at the first NUL.
    line.Add(std::string(name) + "-result", call(text)).Word(name, std::string_view(text));
}

// Asks the same three code lists as DumpComFormats, but this interface takes plain ints, so the
// codes need no cast to the enumerations and the results are printed as they come, not as
// HRESULTs.
void DumpDirect(IMediaTranscoder& direct) {
    for (const int code : VideoFormatCodes()) {
        CLine line("catalogue-direct video-format");
        // Add returns the line itself, so the code is in place before AddDirectName appends the
        // result and the name.
        AddDirectName(line.Add("code", code), "name",
                      [&](char* out) { return direct.GetVideoFormatName(code, out); });
        line.Print();
    }
    for (const int code : AudioFormatCodes()) {
        CLine line("catalogue-direct audio-format");
        AddDirectName(line.Add("code", code), "name",
                      [&](char* out) { return direct.GetAudioFormatName(code, out); });
        line.Print();
    }
    for (const int code : CodecCodes()) {
        CLine line("catalogue-direct codec");
        AddDirectName(line.Add("code", code), "name",
                      [&](char* out) { return direct.GetCodecName(code, out); });
        line.Print();
    }
    // The count is signed here: 0 still leads to one query, for index 0, while a negative count
    // would end the loop before its first pass.
    const int videoCount = direct.GetNumberOfSupportedVideoFormats();
    CLine("catalogue-direct supported-video").Add("count", videoCount).Print();
    for (int index = 0; index <= videoCount; ++index) {
        // Reset for each index, so an answer that leaves it untouched shows 0.
        int format = 0;
        const int result =
            direct.GetSupportedVideoFormatByIndex(static_cast<unsigned>(index), &format);
        CLine("catalogue-direct supported-video")
            .Add("index", index)
            .Add("result", result)
            .Add("format", format)
            .Print();
    }
    // The same walk as for video: a count of 2 gives the count line and then lines for indexes 0,
    // 1 and 2.
    const int audioCount = direct.GetNumberOfSupportedAudioFormats();
    CLine("catalogue-direct supported-audio").Add("count", audioCount).Print();
    for (int index = 0; index <= audioCount; ++index) {
        int format = 0;
        const int result =
            direct.GetSupportedAudioFormatByIndex(static_cast<unsigned>(index), &format);
        CLine("catalogue-direct supported-audio")
            .Add("index", index)
            .Add("result", result)
            .Add("format", format)
            .Print();
    }
}

}  // namespace

// Runs the COM interface's parts first and the direct entry's last; this order fixes the order of
// the lines, so changing it shows as a difference in the dump even when no answer has changed.
void DumpModuleCatalogue(const CModuleFaces& faces) {
    IAVInformationExtractor2& face = faces.Catalogue();
    DumpComFormats(face);
    // The lambdas give the video and audio methods one shape for DumpComList. The format type has
    // to be named because the template cannot deduce it from a lambda.
    DumpComList<TORVVideoFormatType>(
        "catalogue-com supported-video",
        [&](ULONG* count) { return face.GetNumberOfSupportedVideoFormats(count); },
        [&](ULONG index, TORVVideoFormatType* format) {
            return face.GetSupportedVideoFormatByIndex(index, format);
        });
    DumpComList<TORVAudioFormatType>(
        "catalogue-com supported-audio",
        [&](ULONG* count) { return face.GetNumberOfSupportedAudioFormats(count); },
        [&](ULONG index, TORVAudioFormatType* format) {
            return face.GetSupportedAudioFormatByIndex(index, format);
        });
    DumpComPointers(face);
    DumpDirect(faces.Direct());
}

}  // namespace road_dump
