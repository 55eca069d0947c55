/*
 * Translates both ways between typed words and the component's numeric formats, and puts its error
 * codes into words. Format text is tried as a number first, then looked up in lower case in a
 * table for video or for audio; the same tables read backwards give a format its name. A third
 * table pairs file extensions with formats and is also read both ways. The tables are constant and
 * no function keeps state, so calls can come in any order. Failed lookups show in the return
 * value.
 */
#include "names.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace muravel_cli {

namespace {

struct TVideoName {
    const char* name;
    TORVVideoFormatType format;
};
struct TAudioName {
    const char* name;
    TORVAudioFormatType format;
};

// Names must be in lower case here, since FromText lowers the user's text but not the table's.
// FromText and ShortName both stop at the first match, so a second entry with the same name or
// format would be hidden. Each entry spells out its type because std::array deduces its element
// type and length from them.
constexpr std::array kVideoNames = {
    TVideoName{"same", ORV_VIDEO_FORMAT_SAME_AS_INPUT},
    TVideoName{"copy", ORV_VIDEO_FORMAT_RAW},
    TVideoName{"none", ORV_VIDEO_FORMAT_UNKNOWN},
    TVideoName{"mpeg4", ORV_VIDEO_FORMAT_MPEG4},
    TVideoName{"msmpeg4v2", ORV_VIDEO_FORMAT_MSMPEG4V2},
    TVideoName{"mpeg2", ORV_VIDEO_FORMAT_MPEG2VIDEO},
    TVideoName{"h263", ORV_VIDEO_FORMAT_H263},
    TVideoName{"psp", ORV_VIDEO_FORMAT_MPEG4_2},
    TVideoName{"swf", ORV_VIDEO_FORMAT_SWF},
    TVideoName{"flv", ORV_VIDEO_FORMAT_FLV},
    TVideoName{"mjpeg", ORV_VIDEO_FORMAT_MJPEG},
    TVideoName{"jamaica", ORV_VIDEO_FORMAT_JAMAICA},
    TVideoName{"dvd", ORV_VIDEO_FORMAT_DVD},
    TVideoName{"h264-main", ORV_VIDEO_FORMAT_H264_MAIN},
    TVideoName{"h264-baseline", ORV_VIDEO_FORMAT_H264_BASELINE},
    TVideoName{"h264-high", ORV_VIDEO_FORMAT_H264_HIGH},
    TVideoName{"h264-psp-hard", ORV_VIDEO_FORMAT_H264_PSP_HARD},
    TVideoName{"h264-psp-lite", ORV_VIDEO_FORMAT_H264_PSP_LITE},
    TVideoName{"wii", ORV_VIDEO_FORMAT_AVI_FOR_WII},
    TVideoName{"nintendo-ds", ORV_VIDEO_FORMAT_NINTENDO_DS},
    TVideoName{"mov", ORV_VIDEO_FORMAT_MOV},
    TVideoName{"webm", ORV_VIDEO_FORMAT_WEBM},
    TVideoName{"wmv", ORV_VIDEO_FORMAT_WMV},
    TVideoName{"mkv", ORV_VIDEO_FORMAT_MKV},
    TVideoName{"m2ts", ORV_VIDEO_FORMAT_M2TS},
};

// Same rules as the video table. Some words stand in both: "none" is ORV_VIDEO_FORMAT_UNKNOWN
// there and ORV_AUDIO_FORMAT_UNKNOWN here, so the caller has to pick the right table.
constexpr std::array kAudioNames = {
    TAudioName{"same", ORV_AUDIO_FORMAT_SAME_AS_INPUT},
    TAudioName{"copy", ORV_AUDIO_FORMAT_RAW},
    TAudioName{"none", ORV_AUDIO_FORMAT_UNKNOWN},
    TAudioName{"aac", ORV_AUDIO_FORMAT_AAC},
    TAudioName{"mp3", ORV_AUDIO_FORMAT_MP3},
    TAudioName{"mp2", ORV_AUDIO_FORMAT_MP2},
    TAudioName{"amr-nb", ORV_AUDIO_FORMAT_AMR_NB},
    TAudioName{"aac-2", ORV_AUDIO_FORMAT_AAC_2},
    TAudioName{"ogg", ORV_AUDIO_FORMAT_OGG},
    TAudioName{"wav", ORV_AUDIO_FORMAT_WAV},
    TAudioName{"wma", ORV_AUDIO_FORMAT_WMAV2},
    TAudioName{"mp4", ORV_AUDIO_FORMAT_MP4},
    TAudioName{"flac", ORV_AUDIO_FORMAT_FLAC},
    TAudioName{"ape", ORV_AUDIO_FORMAT_APE},
    TAudioName{"ac3", ORV_AUDIO_FORMAT_AC3},
    TAudioName{"pcm-s16le", ORV_AUDIO_FORMAT_PCM_S16LE},
    TAudioName{"pcm-s32le", ORV_AUDIO_FORMAT_PCM_S32LE},
    TAudioName{"pcm-u8", ORV_AUDIO_FORMAT_PCM_U8},
    TAudioName{"vorbis", ORV_AUDIO_FORMAT_VORBIS},
    TAudioName{"m4a", ORV_AUDIO_FORMAT_M4A},
};

std::string Lower(std::string_view text) {
    std::string lower(text);
    // std::tolower is undefined for negative values other than EOF, and a plain char may be
    // signed, so each byte of a non-ASCII name goes through unsigned char first.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// Reads text that is a decimal int from its first to its last character. from_chars skips no
// blanks and takes no plus sign, so " 21" and "+21" are no numbers, while "-1" is.
std::optional<int> Number(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both tests are needed: "3gp" parses as 3 without an error but stops before "gp", and a
    // number too large for int reaches the end with an out-of-range error. Empty text fails as an
    // invalid argument.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Format stands only in the return type and cannot be deduced, so callers name both template
// arguments.
template <typename Table, typename Format>
std::optional<Format> FromText(const Table& table, std::string_view text) {
    // A number wins over the table and is cast without a lookup, so a code that has no name here
    // is still passed on: "21" gives the format numbered 21. "h264-main" is no number and goes on
    // to the names.
    if (const std::optional<int> code = Number(text)) return static_cast<Format>(*code);
    const std::string lower = Lower(text);
    for (const auto& entry : table)
        if (lower == entry.name) return entry.format;
    return std::nullopt;
}

// An extension, in lower case and without its dot, with the two formats it stands for.
struct TRow {
    const char* extension;
    TFormatsForName formats;
};
// ORV_VIDEO_FORMAT_UNKNOWN in the video place marks an audio-only file, and both ExtensionsOf
// functions rely on that mark. Row order sets the order of the lists they return:
// ORV_VIDEO_FORMAT_H264_MAIN gives "mp4" and then "m4v".
constexpr TRow kRows[] = {
    {"mp4", {ORV_VIDEO_FORMAT_H264_MAIN, ORV_AUDIO_FORMAT_AAC}},
    {"m4v", {ORV_VIDEO_FORMAT_H264_MAIN, ORV_AUDIO_FORMAT_AAC}},
    {"mkv", {ORV_VIDEO_FORMAT_MKV, ORV_AUDIO_FORMAT_AAC}},
    {"webm", {ORV_VIDEO_FORMAT_WEBM, ORV_AUDIO_FORMAT_VORBIS}},
    {"avi", {ORV_VIDEO_FORMAT_MSMPEG4V2, ORV_AUDIO_FORMAT_MP3}},
    {"mov", {ORV_VIDEO_FORMAT_MOV, ORV_AUDIO_FORMAT_AAC}},
    {"flv", {ORV_VIDEO_FORMAT_FLV, ORV_AUDIO_FORMAT_MP3}},
    {"wmv", {ORV_VIDEO_FORMAT_WMV, ORV_AUDIO_FORMAT_WMAV2}},
    {"3gp", {ORV_VIDEO_FORMAT_H263, ORV_AUDIO_FORMAT_AAC}},
    {"ts", {ORV_VIDEO_FORMAT_M2TS, ORV_AUDIO_FORMAT_MP2}},
    {"m2ts", {ORV_VIDEO_FORMAT_M2TS, ORV_AUDIO_FORMAT_MP2}},
    {"mpg", {ORV_VIDEO_FORMAT_DVD, ORV_AUDIO_FORMAT_MP2}},
    {"vob", {ORV_VIDEO_FORMAT_DVD, ORV_AUDIO_FORMAT_MP2}},
    {"swf", {ORV_VIDEO_FORMAT_SWF, ORV_AUDIO_FORMAT_MP3}},
    {"mp3", {ORV_VIDEO_FORMAT_UNKNOWN, ORV_AUDIO_FORMAT_MP3}},
    {"mp2", {ORV_VIDEO_FORMAT_UNKNOWN, ORV_AUDIO_FORMAT_MP2}},
    {"aac", {ORV_VIDEO_FORMAT_UNKNOWN, ORV_AUDIO_FORMAT_AAC}},
    {"m4a", {ORV_VIDEO_FORMAT_UNKNOWN, ORV_AUDIO_FORMAT_M4A}},
    {"wav", {ORV_VIDEO_FORMAT_UNKNOWN, ORV_AUDIO_FORMAT_WAV}},
    {"ogg", {ORV_VIDEO_FORMAT_UNKNOWN, ORV_AUDIO_FORMAT_OGG}},
    {"flac", {ORV_VIDEO_FORMAT_UNKNOWN, ORV_AUDIO_FORMAT_FLAC}},
    {"wma", {ORV_VIDEO_FORMAT_UNKNOWN, ORV_AUDIO_FORMAT_WMAV2}},
    {"ac3", {ORV_VIDEO_FORMAT_UNKNOWN, ORV_AUDIO_FORMAT_AC3}},
    {"ape", {ORV_VIDEO_FORMAT_UNKNOWN, ORV_AUDIO_FORMAT_APE}},
};

// The reverse of FromText for named formats: "H264-Main" is read as ORV_VIDEO_FORMAT_H264_MAIN and
// comes back as "h264-main". A format given by a number the table lacks comes back as an empty
// string.
template <typename Table, typename Format>
std::string ShortName(const Table& table, Format format) {
    for (const auto& entry : table)
        if (entry.format == format) return entry.name;
    return {};
}

}  // namespace

std::optional<TORVVideoFormatType> VideoFormatFromText(std::string_view text) {
    return FromText<decltype(kVideoNames), TORVVideoFormatType>(kVideoNames, text);
}
std::optional<TORVAudioFormatType> AudioFormatFromText(std::string_view text) {
    return FromText<decltype(kAudioNames), TORVAudioFormatType>(kAudioNames, text);
}
std::string VideoFormatShortName(TORVVideoFormatType format) {
    return ShortName(kVideoNames, format);
}
std::string AudioFormatShortName(TORVAudioFormatType format) {
    return ShortName(kAudioNames, format);
}

std::optional<TFormatsForName> FormatsForFileName(std::string_view fileName) {
    // The last dot counts, so "clip.final.MP4" is looked up as "mp4". A name ending in a dot gives
    // an empty extension, and "out.d/clip" gives "d/clip"; neither matches a row.
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const std::string extension = Lower(fileName.substr(dot + 1));
    for (const TRow& row : kRows)
        if (extension == row.extension) return row.formats;
    return std::nullopt;
}

// Collects rows in table order: ORV_VIDEO_FORMAT_DVD gives "mpg" and "vob".
// ORV_VIDEO_FORMAT_UNKNOWN is ruled out because, as the audio-only mark, it would otherwise list
// "mp3", "wav" and the rest.
std::vector<std::string> ExtensionsOfVideoFormat(TORVVideoFormatType format) {
    std::vector<std::string> extensions;
    for (const TRow& row : kRows)
        if (row.formats.video == format && format != ORV_VIDEO_FORMAT_UNKNOWN)
            extensions.emplace_back(row.extension);
    return extensions;
}

// Rows with video do not count: ORV_AUDIO_FORMAT_AAC gives just "aac", although the "mp4" and
// "mkv" rows carry it too. ORV_AUDIO_FORMAT_VORBIS stands only beside video, in the "webm" row, so
// its list is empty.
std::vector<std::string> ExtensionsOfAudioFormat(TORVAudioFormatType format) {
    std::vector<std::string> extensions;
    for (const TRow& row : kRows)
        if (row.formats.video == ORV_VIDEO_FORMAT_UNKNOWN && row.formats.audio == format)
            extensions.emplace_back(row.extension);
    return extensions;
}

// The switch has no default, so a compiler that checks enum switches can point out an enumerator
// added later. A value without a case drops out to the last line: 1234 would read "error 1234".
std::string ErrorCodeName(TORVConverterErrorCode code) {
    switch (code) {
        case ORV_CONVERTER_ERROR_SUCCESS:
            return "ORV_CONVERTER_ERROR_SUCCESS";
        case ORV_CONVERTER_ERROR_UNKNOWN:
            return "ORV_CONVERTER_ERROR_UNKNOWN";
        case ORV_CONVERTER_ERROR_INTERNAL:
            return "ORV_CONVERTER_ERROR_INTERNAL";
        case ORV_CONVERTER_ERROR_INVALID_PRESET:
            return "ORV_CONVERTER_ERROR_INVALID_PRESET";
        case ORV_CONVERTER_ERROR_INVALID_INPUT_FILE_NAME:
            return "ORV_CONVERTER_ERROR_INVALID_INPUT_FILE_NAME";
        case ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME:
            return "ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME";
        case ORV_CONVERTER_ERROR_UNDEFINED_INPUT_FILE:
            return "ORV_CONVERTER_ERROR_UNDEFINED_INPUT_FILE";
        case ORV_CONVERTER_ERROR_UNDEFINED_OUTPUT_FILE:
            return "ORV_CONVERTER_ERROR_UNDEFINED_OUTPUT_FILE";
        case ORV_CONVERTER_ERROR_OPEN_FAILED:
            return "ORV_CONVERTER_ERROR_OPEN_FAILED";
        case ORV_CONVERTER_ERROR_DECODE_FAILED:
            return "ORV_CONVERTER_ERROR_DECODE_FAILED";
        case ORV_CONVERTER_ERROR_UNSUPPORTED_CODEC:
            return "ORV_CONVERTER_ERROR_UNSUPPORTED_CODEC";
        case ORV_CONVERTER_ERROR_UNSUPPORTED_EXT_VIDEO_OPTIONS:
            return "ORV_CONVERTER_ERROR_UNSUPPORTED_EXT_VIDEO_OPTIONS";
        case ORV_CONVERTER_ERROR_UNSUPPORTED_EXT_AUDIO_OPTIONS:
            return "ORV_CONVERTER_ERROR_UNSUPPORTED_EXT_AUDIO_OPTIONS";
        case ORV_CONVERTER_ERROR_INVALID_EXT_VIDEO_OPTIONS:
            return "ORV_CONVERTER_ERROR_INVALID_EXT_VIDEO_OPTIONS";
        case ORV_CONVERTER_ERROR_INVALID_EXT_AUDIO_OPTIONS:
            return "ORV_CONVERTER_ERROR_INVALID_EXT_AUDIO_OPTIONS";
        case ORV_CONVERTER_ERROR_DAMAGED_INPUT_FILE:
            return "ORV_CONVERTER_ERROR_DAMAGED_INPUT_FILE";
    }
    return "error " + std::to_string(static_cast<int>(code));
}

// Needs a case for each code that ErrorCodeName has, or the two would disagree: one would name the
// code while the other said it has no name.
std::string ErrorCodeMeaning(TORVConverterErrorCode code) {
    switch (code) {
        case ORV_CONVERTER_ERROR_SUCCESS:
            return "no error";
        case ORV_CONVERTER_ERROR_UNKNOWN:
            return "the converter tool failed";
        case ORV_CONVERTER_ERROR_INTERNAL:
            return "the component could not go on: a tool could not be started, a temporary file "
                   "could not be made, memory ran out or the command line was too long";
        case ORV_CONVERTER_ERROR_INVALID_PRESET:
            return "an encoder refused the settings (picture size, rate or bit rate)";
        case ORV_CONVERTER_ERROR_INVALID_INPUT_FILE_NAME:
            return "the input file name is invalid";
        case ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME:
            return "the output file name is invalid";
        case ORV_CONVERTER_ERROR_UNDEFINED_INPUT_FILE:
            return "no input file was given";
        case ORV_CONVERTER_ERROR_UNDEFINED_OUTPUT_FILE:
            return "no output file was given";
        case ORV_CONVERTER_ERROR_OPEN_FAILED:
            return "the file could not be opened";
        case ORV_CONVERTER_ERROR_DECODE_FAILED:
            return "the input could not be read or decoded (damaged, protected or not media)";
        case ORV_CONVERTER_ERROR_UNSUPPORTED_CODEC:
            return "the format or codec is not supported (or the input is protected)";
        case ORV_CONVERTER_ERROR_UNSUPPORTED_EXT_VIDEO_OPTIONS:
            return "unknown extended video option";
        case ORV_CONVERTER_ERROR_UNSUPPORTED_EXT_AUDIO_OPTIONS:
            return "unknown extended audio option";
        case ORV_CONVERTER_ERROR_INVALID_EXT_VIDEO_OPTIONS:
            return "invalid extended video option";
        case ORV_CONVERTER_ERROR_INVALID_EXT_AUDIO_OPTIONS:
            return "invalid extended audio option";
        case ORV_CONVERTER_ERROR_DAMAGED_INPUT_FILE:
            return "the input file is damaged";
    }
    return "an error the component does not name";
}

}  // namespace muravel_cli
