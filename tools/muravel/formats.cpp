// muravel formats [--json]: the catalogue, in words.
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string_view>

#include "commands.h"
#include "names.h"
#include "text.h"

namespace muravel_cli {

namespace {

// The switch has no default, which lets a compiler warn about an enumerator without a case. A
// value that matches no case falls through to the numbered text at the end.
std::string ContainerName(TORVMediaContainerType container) {
    switch (container) {
        case ORV_MEDIA_CONTAINER_UNKNOWN:
            return "";
        case ORV_MEDIA_CONTAINER_MP4:
            return "MP4";
        case ORV_MEDIA_CONTAINER_AVI:
            return "AVI";
        case ORV_MEDIA_CONTAINER_3GP:
            return "3GP";
        case ORV_MEDIA_CONTAINER_PSP:
            return "PSP MP4";
        case ORV_MEDIA_CONTAINER_SWF:
            return "SWF";
        case ORV_MEDIA_CONTAINER_FLV:
            return "FLV";
        case ORV_MEDIA_CONTAINER_IMAGE2:
            return "AVI (Motion JPEG)";
        case ORV_MEDIA_CONTAINER_DVD:
            return "DVD program stream";
        case ORV_MEDIA_CONTAINER_MKV:
            return "Matroska/WebM";
        case ORV_MEDIA_CONTAINER_MP3:
            return "MP3";
        case ORV_MEDIA_CONTAINER_OGG:
            return "Ogg";
        case ORV_MEDIA_CONTAINER_WAV:
            return "WAV";
        case ORV_MEDIA_CONTAINER_ASF:
            return "ASF";
        case ORV_MEDIA_CONTAINER_FLAC:
            return "FLAC";
        case ORV_MEDIA_CONTAINER_VOB:
            return "MPEG program stream (VOB)";
        case ORV_MEDIA_CONTAINER_MOV:
            return "QuickTime MOV";
        case ORV_MEDIA_CONTAINER_M2TS:
            return "MPEG transport stream";
    }
    return "container " + std::to_string(static_cast<int>(container));
}

// The catalogue's entries that have no name of their own, in words.
std::string VideoExplanation(TORVVideoFormatType format) {
    // In the printed table a text from here takes the place of the container and its extensions;
    // an empty one leaves them. The JSON carries both.
    switch (format) {
        case ORV_VIDEO_FORMAT_SAME_AS_INPUT:
            return "the input's container and codec, re-encoded";
        case ORV_VIDEO_FORMAT_RAW:
            return "the input's video copied as it is";
        case ORV_VIDEO_FORMAT_JAMAICA:
            return "unnamed in the catalogue: an MPEG program stream at 4:3 with the tool's own "
                   "codec for it (use dvd or mpeg2 instead)";
        default:
            return "";
    }
}

// The file extensions of a format's container (the output's name should end so).
std::vector<std::string> ContainerExtensions(TORVVideoFormatType format,
                                             TORVMediaContainerType container) {
    switch (container) {
        case ORV_MEDIA_CONTAINER_MP4:
            return {"mp4", "m4v"};
        case ORV_MEDIA_CONTAINER_PSP:
            return {"mp4"};
        case ORV_MEDIA_CONTAINER_AVI:
        case ORV_MEDIA_CONTAINER_IMAGE2:
            return {"avi"};
        case ORV_MEDIA_CONTAINER_3GP:
            return {"3gp"};
        case ORV_MEDIA_CONTAINER_SWF:
            return {"swf"};
        case ORV_MEDIA_CONTAINER_FLV:
            return {"flv"};
        case ORV_MEDIA_CONTAINER_DVD:
        case ORV_MEDIA_CONTAINER_VOB:
            return {"mpg", "vob"};
        case ORV_MEDIA_CONTAINER_MKV:
            // The one case where the container does not decide alone: WebM and Matroska share it,
            // so the format picks the extension.
            return {format == ORV_VIDEO_FORMAT_WEBM ? "webm" : "mkv"};
        case ORV_MEDIA_CONTAINER_ASF:
            return {"wmv", "asf"};
        case ORV_MEDIA_CONTAINER_MOV:
            return {"mov"};
        case ORV_MEDIA_CONTAINER_M2TS:
            return {"ts", "m2ts"};
        // An empty list makes the table print the container without parentheses.
        default:
            return {};
    }
}

// The audio formats the catalogue names poorly.
std::string AudioName(TORVAudioFormatType format, const std::string& name) {
    if (format == ORV_AUDIO_FORMAT_VORBIS) return "Vorbis (the catalogue says " + name + ")";
    return name;
}

// {"mpg", "vob"} becomes ".mpg .vob". The separating space is added only once text holds
// something, and an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& extensions) {
    std::string text;
    for (const std::string& extension : extensions) text += (text.empty() ? "." : " .") + extension;
    return text;
}

}  // namespace

// Collects the whole catalogue into one JSON object first, then either dumps it or prints the
// tables from it, so both outputs show the same data. The tables read the entries back by key: a
// key renamed where an entry is built must be renamed in the printing loops as well.
int Formats(const CComponent& component, bool json) {
    CComponent::TConverter c = component.CreateConverter();
    // The reference is taken from a pointer that c holds, so c has to stay in scope for as long as
    // info is used.
    IAVInformationExtractor2& info = *c.info.Get();
    // Both arrays exist from the start, so a catalogue with no entries of a kind still gives [] in
    // the JSON rather than a missing key.
    nlohmann::json out = {{"video", nlohmann::json::array()}, {"audio", nlohmann::json::array()}};
    ULONG count = 0;
    info.GetNumberOfSupportedVideoFormats(&count);
    for (ULONG i = 0; i < count; ++i) {
        // Starts as UNKNOWN so that the value is defined even if the call below writes nothing;
        // container and codecId are preset for the same reason.
        TORVVideoFormatType format = ORV_VIDEO_FORMAT_UNKNOWN;
        info.GetSupportedVideoFormatByIndex(i, &format);
        com::CBstr name, codec;
        info.GetVideoFormatName(format, name.Receive());
        info.GetCodecByFormat(format, codec.Receive());
        TORVMediaContainerType container = ORV_MEDIA_CONTAINER_UNKNOWN;
        TORVMediaCodecType codecId = ORV_MEDIA_CODEC_ID_UNKNOWN;
        info.ExposeVideoFormat(format, &container, &codecId);
        out["video"].push_back({{"code", static_cast<int>(format)},
                                {"id", VideoFormatShortName(format)},
                                {"name", FromBstr(name.Get())},
                                {"container", static_cast<int>(container)},
                                {"containerName", ContainerName(container)},
                                {"extensions", ContainerExtensions(format, container)},
                                {"codec", static_cast<int>(codecId)},
                                {"codecName", FromBstr(codec.Get())},
                                {"note", VideoExplanation(format)}});
    }
    info.GetNumberOfSupportedAudioFormats(&count);
    for (ULONG i = 0; i < count; ++i) {
        TORVAudioFormatType format = ORV_AUDIO_FORMAT_UNKNOWN;
        info.GetSupportedAudioFormatByIndex(i, &format);
        com::CBstr name;
        info.GetAudioFormatName(format, name.Receive());
        // Audio entries have no container or note. Their extensions are those of the audio format
        // itself, unlike the video entries, which take them from the container.
        out["audio"].push_back({{"code", static_cast<int>(format)},
                                {"id", AudioFormatShortName(format)},
                                {"name", AudioName(format, FromBstr(name.Get()))},
                                {"extensions", ExtensionsOfAudioFormat(format)}});
    }
    // Returns before any table text is written, so standard output holds a single JSON document
    // that another program can parse.
    if (json) {
        std::cout << out.dump(2) << "\n";
        return 0;
    }
    std::cout << "Video formats (--video CODE or NAME; none, code -1 (UNKNOWN): no video):\n";
    // The headings are spaced by hand to match the widths 4, 14, 20 and 18 in the format string
    // below; change them together.
    std::cout << "  CODE  NAME           FORMAT               CODEC              CONTAINER\n";
    for (const auto& f : out["video"]) {
        const std::string note = f["note"].get<std::string>();
        std::string container = f["containerName"].get<std::string>();
        const std::string extensions = Joined(f["extensions"].get<std::vector<std::string>>());
        // Gives, for example, "MP4 (.mp4 .m4v)".
        if (!extensions.empty()) container += " (" + extensions + ")";
        char line[512];
        // The widths are minimums: a longer name pushes the later columns to the right and is not
        // cut, and only the buffer's size limits the line. The temporary strings behind the
        // c_str() calls live until the whole call has ended, so their pointers stay valid inside
        // it.
        std::snprintf(line, sizeof line, "  %4d  %-14s %-20s %-18s %s\n", f["code"].get<int>(),
                      f["id"].get<std::string>().c_str(), f["name"].get<std::string>().c_str(),
                      f["codecName"].get<std::string>().c_str(),
                      note.empty() ? container.c_str() : note.c_str());
        std::cout << line;
    }
    std::cout << "Audio formats (--audio CODE or NAME; none, code -1 (UNKNOWN): no audio):\n";
    std::cout << "  CODE  NAME           FORMAT               CHOSEN FOR AUDIO-ONLY FILES\n";
    for (const auto& f : out["audio"]) {
        char line[256];
        // No line end in this format, unlike the video one, because trailing blanks are cut off
        // before it is added.
        std::snprintf(line, sizeof line, "  %4d  %-14s %-20s %s", f["code"].get<int>(),
                      f["id"].get<std::string>().c_str(), f["name"].get<std::string>().c_str(),
                      Joined(f["extensions"].get<std::vector<std::string>>()).c_str());
        // A format chosen for no extension ends its line at its name.
        const std::string_view text = line;
        // With no extensions, a three-letter name leaves 17 blanks of padding and one separator at
        // the end, and all 18 go. The code's digits are in every line, so a character other than a
        // blank is found each time.
        std::cout << text.substr(0, text.find_last_not_of(' ') + 1) << "\n";
    }
    // The space after the line break and the one printed before each entry together indent the
    // list by two, like the tables.
    std::cout << "Without --video and --audio the output's extension chooses:\n ";
    // Each name has a single letter before its dot, because name + 1 below steps over exactly that
    // letter to print ".mp4". A longer stem would show up in the output.
    for (const char* name : {"x.mp4", "x.mkv", "x.webm", "x.avi", "x.mov", "x.mpg", "x.ts", "x.mp3",
                             "x.flac", "x.ape"}) {
        // The result is used without a test, and reading an empty optional is undefined behaviour.
        // A name may join the list only if FormatsForFileName has an answer for its extension.
        const std::optional<TFormatsForName> chosen = FormatsForFileName(name);
        std::cout << " " << (name + 1) << " " << VideoFormatShortName(chosen->video) << "+"
                  << AudioFormatShortName(chosen->audio);
    }
    std::cout << "\n";
    return 0;
}

}  // namespace muravel_cli
