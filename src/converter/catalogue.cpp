/*
 * Answers lookups on the component's format and codec values: display names, the container and
 * codec a video format stands for, and the ordered lists of formats on offer. Nothing here keeps
 * state; the switches return constants, and the two list functions build a new vector from the
 * constant tables on each call. Only the video list depends on the outside, through the caller's
 * test for an encoder. ExposeVideoFormat and CodecOfFormatForName both lead from a format to a
 * codec but differ for several formats, so one cannot replace the other.
 */
#include "converter/catalogue.h"

#include <array>
#include <span>

namespace {

// The order inside these arrays, together with the order of the groups below, is the order of the
// finished list.
constexpr TORVVideoFormatType kPassThroughFormats[] = {ORV_VIDEO_FORMAT_SAME_AS_INPUT,
                                                       ORV_VIDEO_FORMAT_RAW};
// Grouped by the encoder that must exist, not by the codec the functions below report: MOV is
// here, though ExposeVideoFormat answers H264 for it.
constexpr TORVVideoFormatType kMpeg4Formats[] = {ORV_VIDEO_FORMAT_MPEG4, ORV_VIDEO_FORMAT_MPEG4_2,
                                                 ORV_VIDEO_FORMAT_NINTENDO_DS, ORV_VIDEO_FORMAT_MOV,
                                                 ORV_VIDEO_FORMAT_MKV};
constexpr TORVVideoFormatType kMsMpeg4Formats[] = {ORV_VIDEO_FORMAT_MSMPEG4V2};
// Offered without asking for an encoder. JAMAICA is in the list but has no case in the switches
// below, so it gets their default answers.
constexpr TORVVideoFormatType kClassicFormats[] = {
    ORV_VIDEO_FORMAT_MPEG2VIDEO, ORV_VIDEO_FORMAT_H263,  ORV_VIDEO_FORMAT_SWF,
    ORV_VIDEO_FORMAT_FLV,        ORV_VIDEO_FORMAT_MJPEG, ORV_VIDEO_FORMAT_JAMAICA,
    ORV_VIDEO_FORMAT_DVD};
// These five stand or fall together with libx264.
constexpr TORVVideoFormatType kH264Formats[] = {
    ORV_VIDEO_FORMAT_H264_MAIN, ORV_VIDEO_FORMAT_H264_BASELINE, ORV_VIDEO_FORMAT_H264_HIGH,
    ORV_VIDEO_FORMAT_H264_PSP_HARD, ORV_VIDEO_FORMAT_H264_PSP_LITE};
constexpr TORVVideoFormatType kLaterFormats[] = {ORV_VIDEO_FORMAT_AVI_FOR_WII,
                                                 ORV_VIDEO_FORMAT_WEBM, ORV_VIDEO_FORMAT_WMV,
                                                 ORV_VIDEO_FORMAT_M2TS};

// One step of the video format list: its formats are offered when `encoder` exists (always when
// it is null).
struct TVideoFormatGroup {
    const char* encoder;
    // Only a view: it refers to the constant arrays above, which live as long as the program.
    std::span<const TORVVideoFormatType> formats;
};

// The groups without an encoder are not merged, since that would move formats in the list. With no
// encoder found the list has 2 + 7 + 4 = 13 formats; with all three found it has 24.
constexpr TVideoFormatGroup kVideoFormatGroups[] = {
    {nullptr, kPassThroughFormats}, {"mpeg4", kMpeg4Formats},  {"msmpeg4v2", kMsMpeg4Formats},
    {nullptr, kClassicFormats},     {"libx264", kH264Formats}, {nullptr, kLaterFormats},
};

// PCM U8 comes before S16LE and S32LE: hosts show the list in this order.
constexpr std::array kAudioFormats = {
    ORV_AUDIO_FORMAT_SAME_AS_INPUT, ORV_AUDIO_FORMAT_RAW,    ORV_AUDIO_FORMAT_AAC,
    ORV_AUDIO_FORMAT_MP3,           ORV_AUDIO_FORMAT_MP2,    ORV_AUDIO_FORMAT_AMR_NB,
    ORV_AUDIO_FORMAT_OGG,           ORV_AUDIO_FORMAT_WAV,    ORV_AUDIO_FORMAT_WMAV2,
    ORV_AUDIO_FORMAT_MP4,           ORV_AUDIO_FORMAT_FLAC,   ORV_AUDIO_FORMAT_APE,
    ORV_AUDIO_FORMAT_AC3,           ORV_AUDIO_FORMAT_PCM_U8, ORV_AUDIO_FORMAT_PCM_S16LE,
    ORV_AUDIO_FORMAT_PCM_S32LE,     ORV_AUDIO_FORMAT_VORBIS, ORV_AUDIO_FORMAT_M4A,
};

}  // namespace

// Several formats share one name, such as "MPEG-4" for MPEG4 and MPEG4_2, so a name cannot be
// turned back into a format.
std::u16string_view GetVideoFormatName(TORVVideoFormatType format) {
    switch (format) {
        case ORV_VIDEO_FORMAT_SAME_AS_INPUT:
            return kSameAsInputName;
        case ORV_VIDEO_FORMAT_RAW:
            return u"Raw";
        case ORV_VIDEO_FORMAT_MPEG4:
        case ORV_VIDEO_FORMAT_MPEG4_2:
            return u"MPEG-4";
        case ORV_VIDEO_FORMAT_MSMPEG4V2:
            return u"Microsoft MPEG-4 V2";
        case ORV_VIDEO_FORMAT_MPEG2VIDEO:
            return u"MPEG2";
        case ORV_VIDEO_FORMAT_H263:
        case ORV_VIDEO_FORMAT_SWF:
        case ORV_VIDEO_FORMAT_FLV:
            return u"H.263";
        case ORV_VIDEO_FORMAT_MJPEG:
            return u"Motion JPEG";
        case ORV_VIDEO_FORMAT_DVD:
            return u"DVD";
        case ORV_VIDEO_FORMAT_H264_MAIN:
            return u"H.264 (Main)";
        case ORV_VIDEO_FORMAT_H264_BASELINE:
            return u"H.264 (Baseline)";
        case ORV_VIDEO_FORMAT_H264_HIGH:
            return u"H.264 (High)";
        case ORV_VIDEO_FORMAT_H264_PSP_HARD:
        case ORV_VIDEO_FORMAT_H264_PSP_LITE:
            return u"H.264";
        // Worded differently from the "Motion JPEG" of ORV_VIDEO_FORMAT_MJPEG, although both
        // formats map to the MJPEG codec.
        case ORV_VIDEO_FORMAT_AVI_FOR_WII:
            return u"MJPEG";
        case ORV_VIDEO_FORMAT_NINTENDO_DS:
            return u"Nintendo DS";
        case ORV_VIDEO_FORMAT_MOV:
            return u"MOV";
        case ORV_VIDEO_FORMAT_WEBM:
            return u"WebM";
        case ORV_VIDEO_FORMAT_WMV:
            return u"Windows Media Video 9";
        case ORV_VIDEO_FORMAT_MKV:
            return u"Matroska";
        case ORV_VIDEO_FORMAT_M2TS:
            return u"M2TS";
        default:
            return u"";  // among them UNKNOWN and JAMAICA
    }
}

// An unlisted value gives the text "UNKNOWN" here, where the video names give an empty one; a
// caller that tests for an empty name must mind the difference.
std::u16string_view GetAudioFormatName(TORVAudioFormatType format) {
    switch (format) {
        case ORV_AUDIO_FORMAT_SAME_AS_INPUT:
            return kSameAsInputName;
        case ORV_AUDIO_FORMAT_RAW:
            return u"Raw";
        case ORV_AUDIO_FORMAT_AAC:
        // AAC_2 has a name but is not in kAudioFormats, so it is never offered.
        case ORV_AUDIO_FORMAT_AAC_2:
            return u"AAC";
        case ORV_AUDIO_FORMAT_MP3:
            return u"MP3";
        case ORV_AUDIO_FORMAT_MP2:
            return u"MP2";
        case ORV_AUDIO_FORMAT_AMR_NB:
            return u"AMR NB";
        case ORV_AUDIO_FORMAT_OGG:
            return u"OGG";
        case ORV_AUDIO_FORMAT_WAV:
            return u"WAV";
        case ORV_AUDIO_FORMAT_WMAV2:
            return u"WMA";
        case ORV_AUDIO_FORMAT_MP4:
            return u"MP4";
        case ORV_AUDIO_FORMAT_FLAC:
            return u"FLAC";
        case ORV_AUDIO_FORMAT_APE:
            return u"APE";
        case ORV_AUDIO_FORMAT_AC3:
            return u"AC3";
        case ORV_AUDIO_FORMAT_PCM_S16LE:
            return u"PCM S16LE";
        case ORV_AUDIO_FORMAT_PCM_S32LE:
            return u"PCM S32LE";
        case ORV_AUDIO_FORMAT_PCM_U8:
            return u"PCM U8";
        case ORV_AUDIO_FORMAT_M4A:
            return u"M4A";
        default:
            return u"UNKNOWN";  // among them VORBIS, which has no name of its own
    }
}

// Names a codec, not a format, so the two can differ: CodecOfFormatForName gives SVQ3 for MOV,
// which reads "MPEG-4" here, while the format's own name is "MOV". A codec without a case gives an
// empty name.
std::u16string_view GetCodecName(TORVMediaCodecType codec) {
    switch (codec) {
        case ORV_MEDIA_CODEC_ID_MPEG2VIDEO:
            return u"MPEG2";
        case ORV_MEDIA_CODEC_ID_H263:
            return u"H.263";
        case ORV_MEDIA_CODEC_ID_MJPEG:
            return u"Motion JPEG";
        case ORV_MEDIA_CODEC_ID_MPEG4:
        case ORV_MEDIA_CODEC_ID_SVQ3:
            return u"MPEG-4";
        case ORV_MEDIA_CODEC_ID_MSMPEG4V2:
            return u"Microsoft MPEG-4 V2";
        case ORV_MEDIA_CODEC_ID_H264:
            return u"H.264";
        case ORV_MEDIA_CODEC_ID_WMV3:
            return u"Windows Media Video 9";
        case ORV_MEDIA_CODEC_ID_VP8:
            return u"VP8";
        case ORV_MEDIA_CODEC_ID_H264_BASELINE:
            return u"H.264 (Baseline)";
        case ORV_MEDIA_CODEC_ID_H264_MAIN:
            return u"H.264 (Main)";
        case ORV_MEDIA_CODEC_ID_H264_HIGH:
            return u"H.264 (High)";
        case ORV_MEDIA_CODEC_ID_DIVX:
            return u"DivX";
        default:
            return u"";
    }
}

// Gives the container and codec that stand for a format. SAME_AS_INPUT and RAW name neither, so
// they fall to the default and both halves come back as UNKNOWN.
TExposedVideoFormat ExposeVideoFormat(TORVVideoFormatType format) {
    switch (format) {
        case ORV_VIDEO_FORMAT_MPEG4:
            return {ORV_MEDIA_CONTAINER_MP4, ORV_MEDIA_CODEC_ID_MPEG4};
        case ORV_VIDEO_FORMAT_MSMPEG4V2:
            return {ORV_MEDIA_CONTAINER_AVI, ORV_MEDIA_CODEC_ID_MSMPEG4V2};
        case ORV_VIDEO_FORMAT_MPEG2VIDEO:
            return {ORV_MEDIA_CONTAINER_VOB, ORV_MEDIA_CODEC_ID_MPEG2VIDEO};
        case ORV_VIDEO_FORMAT_H263:
            return {ORV_MEDIA_CONTAINER_3GP, ORV_MEDIA_CODEC_ID_H263};
        case ORV_VIDEO_FORMAT_MPEG4_2:
            return {ORV_MEDIA_CONTAINER_PSP, ORV_MEDIA_CODEC_ID_MPEG4};
        case ORV_VIDEO_FORMAT_SWF:
            return {ORV_MEDIA_CONTAINER_SWF, ORV_MEDIA_CODEC_ID_H263};
        case ORV_VIDEO_FORMAT_FLV:
            return {ORV_MEDIA_CONTAINER_FLV, ORV_MEDIA_CODEC_ID_H263};
        case ORV_VIDEO_FORMAT_MJPEG:
            return {ORV_MEDIA_CONTAINER_IMAGE2, ORV_MEDIA_CODEC_ID_MJPEG};
        case ORV_VIDEO_FORMAT_DVD:
            return {ORV_MEDIA_CONTAINER_DVD, ORV_MEDIA_CODEC_ID_MPEG2VIDEO};
        // Main, High and the two PSP formats come out alike as plain H264 in MP4, so the profile
        // cannot be told from this pair. Only baseline keeps a codec value of its own.
        case ORV_VIDEO_FORMAT_H264_MAIN:
        case ORV_VIDEO_FORMAT_H264_HIGH:
        case ORV_VIDEO_FORMAT_H264_PSP_HARD:
        case ORV_VIDEO_FORMAT_H264_PSP_LITE:
            return {ORV_MEDIA_CONTAINER_MP4, ORV_MEDIA_CODEC_ID_H264};
        case ORV_VIDEO_FORMAT_H264_BASELINE:
            return {ORV_MEDIA_CONTAINER_MP4, ORV_MEDIA_CODEC_ID_H264_BASELINE};
        case ORV_VIDEO_FORMAT_AVI_FOR_WII:
            return {ORV_MEDIA_CONTAINER_AVI, ORV_MEDIA_CODEC_ID_MJPEG};
        case ORV_VIDEO_FORMAT_NINTENDO_DS:
            return {ORV_MEDIA_CONTAINER_AVI, ORV_MEDIA_CODEC_ID_MPEG4};
        case ORV_VIDEO_FORMAT_MOV:
            return {ORV_MEDIA_CONTAINER_MOV, ORV_MEDIA_CODEC_ID_H264};
        // WebM is built on Matroska, so it shares the MKV container and is told from the MKV
        // format by its VP8 codec.
        case ORV_VIDEO_FORMAT_WEBM:
            return {ORV_MEDIA_CONTAINER_MKV, ORV_MEDIA_CODEC_ID_VP8};
        case ORV_VIDEO_FORMAT_WMV:
            return {ORV_MEDIA_CONTAINER_ASF, ORV_MEDIA_CODEC_ID_WMV3};
        case ORV_VIDEO_FORMAT_MKV:
            return {ORV_MEDIA_CONTAINER_MKV, ORV_MEDIA_CODEC_ID_MPEG4};
        case ORV_VIDEO_FORMAT_M2TS:
            return {ORV_MEDIA_CONTAINER_M2TS, ORV_MEDIA_CODEC_ID_MPEG2VIDEO};
        default:
            return {ORV_MEDIA_CONTAINER_UNKNOWN, ORV_MEDIA_CODEC_ID_UNKNOWN};
    }
}

// The first field says how to read the second: the codec counts only with kCodec and is UNKNOWN
// otherwise. The answers part from ExposeVideoFormat in places: MKV gives H264 here and MPEG4
// there, NINTENDO_DS gives DIVX here and MPEG4 there.
TFormatCodec CodecOfFormatForName(TORVVideoFormatType format) {
    auto codec = [](TORVMediaCodecType id) { return TFormatCodec{TFormatCodec::kCodec, id}; };
    switch (format) {
        // There is no fixed codec to name, as the answer depends on the input; this is kept apart
        // from kNone, which means that the format has no entry.
        case ORV_VIDEO_FORMAT_SAME_AS_INPUT:
        case ORV_VIDEO_FORMAT_RAW:
            return {TFormatCodec::kSameAsInput, ORV_MEDIA_CODEC_ID_UNKNOWN};
        case ORV_VIDEO_FORMAT_MPEG4:
        case ORV_VIDEO_FORMAT_MPEG4_2:
            return codec(ORV_MEDIA_CODEC_ID_MPEG4);
        case ORV_VIDEO_FORMAT_MSMPEG4V2:
            return codec(ORV_MEDIA_CODEC_ID_MSMPEG4V2);
        case ORV_VIDEO_FORMAT_MPEG2VIDEO:
        case ORV_VIDEO_FORMAT_DVD:
        case ORV_VIDEO_FORMAT_M2TS:
            return codec(ORV_MEDIA_CODEC_ID_MPEG2VIDEO);
        case ORV_VIDEO_FORMAT_H263:
        case ORV_VIDEO_FORMAT_SWF:
        case ORV_VIDEO_FORMAT_FLV:
            return codec(ORV_MEDIA_CODEC_ID_H263);
        case ORV_VIDEO_FORMAT_MJPEG:
        case ORV_VIDEO_FORMAT_AVI_FOR_WII:
            return codec(ORV_MEDIA_CODEC_ID_MJPEG);
        // Each of the three profiles keeps its own codec value, so GetCodecName can put the
        // profile in the name.
        case ORV_VIDEO_FORMAT_H264_MAIN:
            return codec(ORV_MEDIA_CODEC_ID_H264_MAIN);
        case ORV_VIDEO_FORMAT_H264_BASELINE:
            return codec(ORV_MEDIA_CODEC_ID_H264_BASELINE);
        case ORV_VIDEO_FORMAT_H264_HIGH:
            return codec(ORV_MEDIA_CODEC_ID_H264_HIGH);
        // The PSP formats give the plain H264 value, whose name mentions no profile.
        case ORV_VIDEO_FORMAT_H264_PSP_HARD:
        case ORV_VIDEO_FORMAT_H264_PSP_LITE:
        case ORV_VIDEO_FORMAT_MKV:
            return codec(ORV_MEDIA_CODEC_ID_H264);
        case ORV_VIDEO_FORMAT_NINTENDO_DS:
            return codec(ORV_MEDIA_CODEC_ID_DIVX);
        case ORV_VIDEO_FORMAT_MOV:
            return codec(ORV_MEDIA_CODEC_ID_SVQ3);
        case ORV_VIDEO_FORMAT_WEBM:
            return codec(ORV_MEDIA_CODEC_ID_VP8);
        case ORV_VIDEO_FORMAT_WMV:
            return codec(ORV_MEDIA_CODEC_ID_WMV3);
        default:
            return {TFormatCodec::kNone, ORV_MEDIA_CODEC_ID_UNKNOWN};
    }
}

// Walks the groups in order and adds each one whole or not at all, asking about an encoder once
// for each group that names one.
std::vector<TORVVideoFormatType> FillSupportedVideoFormats(
    const std::function<bool(const char* encoderName)>& encoderExists) {
    std::vector<TORVVideoFormatType> formats;
    for (const TVideoFormatGroup& group : kVideoFormatGroups) {
        // An empty std::function throws when called, so it is tested first; without a test to
        // call, the groups that need an encoder are left out.
        if (group.encoder == nullptr || (encoderExists && encoderExists(group.encoder))) {
            formats.insert(formats.end(), group.formats.begin(), group.formats.end());
        }
    }
    return formats;
}

// Copies the whole table of 18 formats in its order. Unlike the video list it asks for no encoder,
// so the result is the same on every call.
std::vector<TORVAudioFormatType> SupportedAudioFormats() {
    return {kAudioFormats.begin(), kAudioFormats.end()};
}
