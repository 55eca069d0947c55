// The output formats, one row each: the names hosts show, the container and codec they are told,
// the encoder a format needs to be offered, the converter tool's options in both of its dialects,
// the picture geometry and whether the GPU can write it. The catalogue (catalogue.h), the command
// line (conversion/command_line.h), the geometry (conversion/geometry.h) and the choice of the
// conversion road all read these rows, so that a format changes in its row alone.
//
// Pure data: nothing here depends on the loaded libraries or on the converter object.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "muravel/enums.h"

inline constexpr std::u16string_view kSameAsInputName = u"Same as input";
// The name of an audio format without a name of its own.
inline constexpr std::u16string_view kUnnamedAudioFormatName = u"UNKNOWN";

// The codec whose name describes a video format to users (GetCodecByFormat). It is a column of
// its own: for some formats it names another codec than the one ExposeVideoFormat reports.
struct TFormatCodec {
    enum EKind {
        kNone,         // no codec: the name is the empty text
        kSameAsInput,  // the name is kSameAsInputName
        kCodec,        // the name is GetCodecName(codec)
    };
    EKind kind = kNone;
    TORVMediaCodecType codec =
        ORV_MEDIA_CODEC_ID_UNKNOWN;  // ORV_MEDIA_CODEC_ID_UNKNOWN unless kCodec
};

// Text for the converter tool in each of its dialects (docs/ffmpeg-dialects.md). The classic text
// is written as it stands, every piece with its leading space; the current text is a list of
// arguments separated by single spaces, unless its column says otherwise. Empty: nothing.
struct TDialectPieces {
    std::wstring_view classic{};
    std::wstring_view current{};
};

// The libx264 settings of the formats encoded with libx264; conversion/x264_options.h writes them
// in both dialects.
enum class EX264Preset {
    kLevel30,     // Flash video
    kMain31,      // H.264 Main
    kBaseline20,  // H.264 Baseline
    kHigh31,      // H.264 High
    kLevel21,     // PSP, hard
    kLevel13,     // PSP, lite
    kHigh30,      // Matroska
};

struct TVideoCodecPieces {
    // The codec option; both texts empty: the container's default codec.
    TDialectPieces option{};
    // Set: libx264 with these settings, in place of `option`.
    std::optional<EX264Preset> x264{};
    // The current dialect's stand-in for the classic "-sameq" ("keep the input's quality"): the
    // encoder's constant-quality setting, as arguments.
    std::wstring_view currentSameQuality = L"-q:v 2";
};

struct TContainerPieces {
    // The muxer ("-f" in both dialects); empty: the format has no container of its own.
    std::wstring_view muxer{};
    // The current dialect's muxer where it differs from the classic one; empty: `muxer`.
    std::wstring_view currentMuxer{};
    // Written after the muxer.
    TDialectPieces extra{};
    // The classic extra ends in "-sameq"; the current dialect writes currentSameQuality there,
    // unless the same-quality flag has written it already.
    bool sameQualityInExtra = false;
    // The thread count follows ("-threads N").
    bool threads = false;
    // The video bit rate as maximum and minimum rate with a 1835k buffer, before the muxer.
    bool rateLimit = false;
};

// The display aspect ratio a video format announces (see conversion/geometry.h).
enum class EAspectRule {
    kInput,             // the input's ratio, announced
    kInputUnannounced,  // the input's ratio, not announced
    kFrame,             // the requested frame's own shape, not announced
    kFourByThree,       // 4:3, announced
    kNearestStandard,   // 4:3 or 16:9, whichever is nearer to the input's, announced
};

struct TGeometryRule {
    EAspectRule aspect = EAspectRule::kInput;
    int bFrames = 0;  // B-frames to request; 0 for none
};

// The audio codecs of the catalogue, one bit each, for the list of what a container holds.
enum EAudioCodecBit : unsigned {
    kAudioAac = 1u << 0,
    kAudioMp3 = 1u << 1,
    kAudioMp2 = 1u << 2,
    kAudioAmrNb = 1u << 3,
    kAudioVorbis = 1u << 4,
    kAudioPcmU8 = 1u << 5,
    kAudioPcmS16 = 1u << 6,
    kAudioPcmS32 = 1u << 7,
    kAudioWma = 1u << 8,
    kAudioFlac = 1u << 9,
    kAudioApe = 1u << 10,
    kAudioAc3 = 1u << 11,
};
inline constexpr unsigned kAnyAudio = (1u << 12) - 1;

struct TVideoFormatRow {
    TORVVideoFormatType format = ORV_VIDEO_FORMAT_UNKNOWN;
    std::u16string_view name{};  // GetVideoFormatName
    // What ExposeVideoFormat reports.
    TORVMediaContainerType shownContainer = ORV_MEDIA_CONTAINER_UNKNOWN;
    TORVMediaCodecType shownCodec = ORV_MEDIA_CODEC_ID_UNKNOWN;
    TFormatCodec namedCodec{};
    // The libavcodec encoder that must exist for the format to be offered; null: always offered.
    const char* encoder = nullptr;
    // The input codec for which this is the matching output format (VideoFormatOfCodec).
    TORVMediaCodecType inputCodec = ORV_MEDIA_CODEC_ID_UNKNOWN;
    // The converter tool's options.
    TVideoCodecPieces codec{};
    bool noBitrate = false;  // the codec runs at a fixed quality: no bit rate is passed or kept
    TContainerPieces container{};
    // The audio codecs its container holds as the converter tool writes them (checked against
    // FFmpeg 5.1); a format without a container of its own takes whatever the audio brings.
    unsigned audioHeld = kAnyAudio;
    TGeometryRule geometry{};
    // The GPU road can write it (when a GPU is allowed and usable).
    bool gpuCapable = false;
};

struct TAudioFormatRow {
    TORVAudioFormatType format = ORV_AUDIO_FORMAT_UNKNOWN;
    // Its bit among EAudioCodecBit; 0: the input's codec (copy, same as input), not checked.
    unsigned codecBit = 0;
    std::u16string_view name = kUnnamedAudioFormatName;  // GetAudioFormatName
    bool offered = true;                                 // in the list of supported formats
    // The input codec for which this is the matching output format (AudioFormatOfCodec).
    TORVMediaCodecType inputCodec = ORV_MEDIA_CODEC_ID_UNKNOWN;
    // The codec option of the main stream and of extended mode's further streams; the current
    // text is the encoder's name alone, the stream specifier is the command line's. The current
    // text names the format's encoder even where the classic text leaves the codec to the
    // container.
    TDialectPieces mainCodec{};
    TDialectPieces furtherCodec{};
    // Used when the video format has no container of its own.
    TContainerPieces container{};
    // Without a muxer of its own: the input's container when the video is copied or same as
    // input.
    bool inputContainer = true;
};

// All rows, in the order hosts list the formats.
std::span<const TVideoFormatRow> VideoFormatRows();
std::span<const TAudioFormatRow> AudioFormatRows();

// The row of `format`; for a code without a row, a row of its defaults (no name, no container,
// no codec option) whose format is ..._UNKNOWN.
const TVideoFormatRow& VideoFormatRow(TORVVideoFormatType format);
const TAudioFormatRow& AudioFormatRow(TORVAudioFormatType format);

// Whether the container of `video` holds the audio of `audio`. True when either has no say: a
// video format without a container of its own, no audio, or the input's audio kept.
bool ContainerHoldsAudio(TORVVideoFormatType video, TORVAudioFormatType audio);

// Whether the GPU road can write `format` (the road needs a usable GPU, too).
bool IsGpuCapableFormat(TORVVideoFormatType format);
