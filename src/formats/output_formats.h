// The output formats, one row each: the names hosts show, the container and codec they are told,
// the encoder a format needs to be offered, the converter tool's options in both of its dialects,
// the picture geometry, the picture sizes and sample rates the encoder and container take, the
// device a format is made for, the GPU library's words and the road of audio alone. The catalogue
// (catalogue.h), the command lines (conversion/command_line.h, gpu/gpu_mux_command.h), the
// geometry (conversion/geometry.h), the current dialect's rules
// (conversion/current_output_rules.h), the GPU settings (gpu/gpu_settings.h) and the choice of the
// conversion road all read these rows, so that a format changes in its row alone. The rows are in
// video_format_rows.cpp and audio_format_rows.cpp, with the checks that tie their columns.
//
// Pure data: nothing here depends on the loaded libraries or on the converter object.
#pragma once

#include <cstdint>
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

struct TPictureSize {
    int width = 0;
    int height = 0;
};

// What the player of a device format accepts. A host that leaves the output size at 0 asks for a
// file the device plays: the size, frame rate and video bit rate are then the device's (the
// current dialect only, conversion/current_output_rules.h).
struct TDeviceProfile {
    int width = 0;  // the device's frame
    int height = 0;
    // The picture keeps its shape within the frame, no larger than the input (the format announces
    // no aspect ratio); otherwise the output takes the frame whole and the format's aspect rule
    // tells players the shape.
    bool fitInside = false;
    double frameRate = 0.0;  // the highest rate the device plays; the only one, when `fixedRate`
    bool fixedRate = false;
    int maxBitrate = 0;  // the highest video bit rate, bit/s; 0: no limit
    // The video bit rate when the input's would be inherited (at most maxBitrate); 0: maxBitrate.
    int inheritedBitrate = 0;
    // Non-zero: the peak rate and decoder buffer (bits) the stream is encoded to.
    int peakBitrate = 0;
    int bufferBits = 0;
};

// The frame and rate of a device's second TV norm.
struct TNormFrame {
    int width = 0;
    int height = 0;
    double frameRate = 0.0;
};

struct TDeviceColumn {
    TDeviceProfile profile{};
    // Set: the device plays two TV norms. The profile's frame and rate are PAL's, taken for an
    // input at 25 or 50 frames per second or of unknown rate; any other input gets NTSC's, these.
    std::optional<TNormFrame> ntsc{};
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

// The sample rates a container takes, when it does not take every rate. A host that leaves the
// rate at 0 gets the highest at or below the input's, the lowest for an input below them all,
// the highest for an input of unknown rate (the current dialect only).
struct TSampleRateRule {
    std::span<const int> rates{};  // highest first; empty: every rate
    // The audio codecs (EAudioCodecBit) the rates bind; 0: whatever the audio format.
    unsigned onlyWithAudio = 0;
};

// The words of the GPU library's settings record that a format sets (their meanings are in
// gpu/transcoder/transcoder_settings.h); the picture's words are the road's, the others keep the
// library's defaults.
struct TGpuWords {
    std::int32_t flavour = 0;  // word 0: 2 for a stream bound for FLV, else 0
    std::int32_t profile = 0;  // word 1: 0 baseline, 1 main, 2 high
    std::int32_t bFrames = 0;  // word 7: the most consecutive B-frames
    std::int32_t cabac = 0;    // word 8: 1 CABAC, 0 CAVLC
    std::int32_t word9 = 0;    // word 9: not used by the library; passed on as the format has it
    std::optional<std::int32_t> referenceFrames{};  // word 10; none: the library's default stays
    std::int32_t gopLength = 0;                     // word 11: the longest GOP, in frames
    double peakFactor = 1.0;  // word 14, the peak bit rate, is word 13's bit rate times this
};

// The road that writes an audio format when no video is converted.
enum class EAudioOnlyRoad {
    kConverterTool,  // the converter tool, like every conversion with video
    kMp3Encoder,     // the WAV stage streaming into the MP3 encoder (audio/mp3/)
    kApeCompressor,  // the WAV stage and our Monkey's Audio compressor (audio/ape_road/)
};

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
    // The only picture sizes its encoder takes, largest first; empty: any size. A host's other
    // size is refused; a size left at 0 becomes the largest within the input's.
    std::span<const TPictureSize> pictureSizes{};
    // Set: a device's format; its profile rules where the host leaves the size at 0.
    std::optional<TDeviceColumn> device{};
    TSampleRateRule sampleRates{};
    // The GPU road can write it (when a GPU is allowed and usable), with these words.
    bool gpuCapable = false;
    std::optional<TGpuWords> gpuWords{};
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
    // The GPU road's classic mux piece where it is not mainCodec.classic: that road named the
    // codec of its own list of formats only. Its current piece is mainCodec.current.
    std::optional<std::wstring_view> classicGpuMuxCodec{};
    EAudioOnlyRoad audioOnlyRoad = EAudioOnlyRoad::kConverterTool;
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
