#include "formats/output_formats.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr TFormatCodec Named(TORVMediaCodecType codec) { return {TFormatCodec::kCodec, codec}; }

// Codec options written the same way in both dialects.
constexpr TVideoCodecPieces VideoEncoder(std::wstring_view classic, std::wstring_view current) {
    return {.option = {classic, current}};
}
constexpr TVideoCodecPieces X264(EX264Preset preset) {
    return {.x264 = preset, .currentSameQuality = L"-crf 18"};
}
constexpr TContainerPieces Muxer(std::wstring_view muxer) { return {.muxer = muxer}; }
constexpr TContainerPieces MuxerWithThreads(std::wstring_view muxer) {
    return {.muxer = muxer, .threads = true};
}

// What each container holds, as the converter tool (FFmpeg 5.1) writes and reads it back. Left
// out everywhere: APE, which the tool cannot encode. MP4 takes no PCM, WMA or FLAC (FLAC only as
// an experiment); the MPEG program and transport streams take no PCM of ours, no Vorbis (in
// program streams), FLAC or WMA; WebM takes Vorbis alone, SWF MP3 alone, 3GP AAC and AMR.
constexpr unsigned kEncodableAudio = kAnyAudio & ~kAudioApe & ~kAudioAmrNb;
constexpr unsigned kMp4Audio =
    kAudioAac | kAudioMp3 | kAudioMp2 | kAudioVorbis | kAudioAc3 | kAudioAmrNb;
constexpr unsigned kMovAudio = kMp4Audio | kAudioPcmU8 | kAudioPcmS16 | kAudioPcmS32;
constexpr unsigned kProgramStreamAudio = kAudioMp3 | kAudioMp2 | kAudioAc3;
constexpr unsigned kTransportStreamAudio = kAudioAac | kAudioMp3 | kAudioMp2 | kAudioAc3;
constexpr unsigned k3gpAudio = kAudioAac | kAudioAmrNb;
constexpr unsigned kFlvAudio = kAudioAac | kAudioMp3 | kAudioPcmU8 | kAudioPcmS16;

constexpr TVideoFormatRow kVideoRows[] = {
    {
        .format = ORV_VIDEO_FORMAT_SAME_AS_INPUT,
        .name = kSameAsInputName,
        .namedCodec = {TFormatCodec::kSameAsInput},
    },
    {
        .format = ORV_VIDEO_FORMAT_RAW,
        .name = u"Raw",
        .namedCodec = {TFormatCodec::kSameAsInput},
    },
    {
        .format = ORV_VIDEO_FORMAT_MPEG4,
        .name = u"MPEG-4",
        .shownContainer = ORV_MEDIA_CONTAINER_MP4,
        .shownCodec = ORV_MEDIA_CODEC_ID_MPEG4,
        .namedCodec = Named(ORV_MEDIA_CODEC_ID_MPEG4),
        .encoder = "mpeg4",
        .inputCodec = ORV_MEDIA_CODEC_ID_MPEG4,
        .codec = VideoEncoder(L" -vcodec mpeg4", L"-c:v mpeg4"),
        .container = MuxerWithThreads(L"mp4"),
        .audioHeld = kMp4Audio,
    },
    {
        .format = ORV_VIDEO_FORMAT_MPEG4_2,
        .name = u"MPEG-4",
        .shownContainer = ORV_MEDIA_CONTAINER_PSP,
        .shownCodec = ORV_MEDIA_CODEC_ID_MPEG4,
        .namedCodec = Named(ORV_MEDIA_CODEC_ID_MPEG4),
        .encoder = "mpeg4",
        .codec = VideoEncoder(L" -vcodec mpeg4", L"-c:v mpeg4"),
        .container = MuxerWithThreads(L"psp"),
        .audioHeld = kMp4Audio,
    },
    {
        .format = ORV_VIDEO_FORMAT_NINTENDO_DS,
        .name = u"Nintendo DS",
        .shownContainer = ORV_MEDIA_CONTAINER_AVI,
        .shownCodec = ORV_MEDIA_CODEC_ID_MPEG4,
        .namedCodec = Named(ORV_MEDIA_CODEC_ID_DIVX),
        .encoder = "mpeg4",
        .codec = VideoEncoder(L" -vcodec mpeg4", L"-c:v mpeg4"),
        // Key frames every 200 frames, the DIVX tag, the same quality.
        .container = {.muxer = L"avi",
                      .extra = {L" -g 200 -vtag DIVX -sameq", L"-g 200 -tag:v DIVX"},
                      .sameQualityInExtra = true,
                      .threads = true},
        .audioHeld = kEncodableAudio,
        .geometry = {EAspectRule::kFrame},
    },
    {
        .format = ORV_VIDEO_FORMAT_MOV,
        .name = u"MOV",
        .shownContainer = ORV_MEDIA_CONTAINER_MOV,
        .shownCodec = ORV_MEDIA_CODEC_ID_H264,
        .namedCodec = Named(ORV_MEDIA_CODEC_ID_SVQ3),
        .encoder = "mpeg4",
        .codec = VideoEncoder(L" -vcodec mpeg4", L"-c:v mpeg4"),
        .container = MuxerWithThreads(L"mov"),
        .audioHeld = kMovAudio,
    },
    {
        .format = ORV_VIDEO_FORMAT_MKV,
        .name = u"Matroska",
        .shownContainer = ORV_MEDIA_CONTAINER_MKV,
        .shownCodec = ORV_MEDIA_CODEC_ID_MPEG4,
        .namedCodec = Named(ORV_MEDIA_CODEC_ID_H264),
        .encoder = "mpeg4",
        .codec = X264(EX264Preset::kHigh30),
        .container = MuxerWithThreads(L"matroska"),
        .audioHeld = kEncodableAudio,
    },
    {
        .format = ORV_VIDEO_FORMAT_MSMPEG4V2,
        .name = u"Microsoft MPEG-4 V2",
        .shownContainer = ORV_MEDIA_CONTAINER_AVI,
        .shownCodec = ORV_MEDIA_CODEC_ID_MSMPEG4V2,
        .namedCodec = Named(ORV_MEDIA_CODEC_ID_MSMPEG4V2),
        .encoder = "msmpeg4v2",
        .inputCodec = ORV_MEDIA_CODEC_ID_MSMPEG4V2,
        .codec = VideoEncoder(L" -vcodec msmpeg4v2", L"-c:v msmpeg4v2"),
        .container = Muxer(L"avi"),
        .audioHeld = kEncodableAudio,
        .geometry = {EAspectRule::kFrame},
    },
    {
        .format = ORV_VIDEO_FORMAT_MPEG2VIDEO,
        .name = u"MPEG2",
        .shownContainer = ORV_MEDIA_CONTAINER_VOB,
        .shownCodec = ORV_MEDIA_CODEC_ID_MPEG2VIDEO,
        .namedCodec = Named(ORV_MEDIA_CODEC_ID_MPEG2VIDEO),
        .inputCodec = ORV_MEDIA_CODEC_ID_MPEG2VIDEO,
        .codec = VideoEncoder(L" -vcodec mpeg2video", L"-c:v mpeg2video"),
        .container = MuxerWithThreads(L"vob"),
        .audioHeld = kProgramStreamAudio,
        .geometry = {EAspectRule::kNearestStandard, 2},
    },
    {
        .format = ORV_VIDEO_FORMAT_H263,
        .name = u"H.263",
        .shownContainer = ORV_MEDIA_CONTAINER_3GP,
        .shownCodec = ORV_MEDIA_CODEC_ID_H263,
        .namedCodec = Named(ORV_MEDIA_CODEC_ID_H263),
        .inputCodec = ORV_MEDIA_CODEC_ID_H263,
        .codec = VideoEncoder(L" -vcodec h263", L"-c:v h263"),
        .container = Muxer(L"3gp"),
        .audioHeld = k3gpAudio,
    },
    {
        .format = ORV_VIDEO_FORMAT_SWF,
        .name = u"H.263",
        .shownContainer = ORV_MEDIA_CONTAINER_SWF,
        .shownCodec = ORV_MEDIA_CODEC_ID_H263,
        .namedCodec = Named(ORV_MEDIA_CODEC_ID_H263),
        .container = Muxer(L"swf"),
        .audioHeld = kAudioMp3,
    },
    {
        .format = ORV_VIDEO_FORMAT_FLV,
        .name = u"H.263",
        .shownContainer = ORV_MEDIA_CONTAINER_FLV,
        .shownCodec = ORV_MEDIA_CODEC_ID_H263,
        .namedCodec = Named(ORV_MEDIA_CODEC_ID_H263),
        .codec = X264(EX264Preset::kLevel30),
        .container = Muxer(L"flv"),
        .audioHeld = kFlvAudio,
        .gpuCapable = true,
    },
    {
        .format = ORV_VIDEO_FORMAT_MJPEG,
        .name = u"Motion JPEG",
        .shownContainer = ORV_MEDIA_CONTAINER_IMAGE2,
        .shownCodec = ORV_MEDIA_CODEC_ID_MJPEG,
        .namedCodec = Named(ORV_MEDIA_CODEC_ID_MJPEG),
        .inputCodec = ORV_MEDIA_CODEC_ID_MJPEG,
        // Full-range YUV at the best quantiser, which is already the best quality.
        .codec = {.option = {L" -vcodec mjpeg -pix_fmt yuvj420p -qscale 1",
                             L"-c:v mjpeg -pix_fmt yuvj420p -q:v 1"},
                  .currentSameQuality = L""},
        .noBitrate = true,
        // The classic muxer wrote a picture file per frame; the current one writes a single
        // picture into a name without a number pattern, so the current dialect writes a
        // Motion-JPEG video in AVI.
        .container = {.muxer = L"image2", .currentMuxer = L"avi"},
        .audioHeld = kEncodableAudio,
        .geometry = {EAspectRule::kInputUnannounced},
    },
    {
        .format = ORV_VIDEO_FORMAT_JAMAICA,
        .container = {.muxer = L"dvd", .threads = true, .rateLimit = true},
        .audioHeld = kProgramStreamAudio,
        .geometry = {EAspectRule::kFourByThree, 2},
    },
    {
        .format = ORV_VIDEO_FORMAT_DVD,
        .name = u"DVD",
        .shownContainer = ORV_MEDIA_CONTAINER_DVD,
        .shownCodec = ORV_MEDIA_CODEC_ID_MPEG2VIDEO,
        .namedCodec = Named(ORV_MEDIA_CODEC_ID_MPEG2VIDEO),
        .container = MuxerWithThreads(L"dvd"),
        .audioHeld = kProgramStreamAudio,
        .geometry = {EAspectRule::kNearestStandard, 2},
    },
    {
        .format = ORV_VIDEO_FORMAT_H264_MAIN,
        .name = u"H.264 (Main)",
        .shownContainer = ORV_MEDIA_CONTAINER_MP4,
        .shownCodec = ORV_MEDIA_CODEC_ID_H264,
        .namedCodec = Named(ORV_MEDIA_CODEC_ID_H264_MAIN),
        .encoder = "libx264",
        .inputCodec = ORV_MEDIA_CODEC_ID_H264,
        .codec = X264(EX264Preset::kMain31),
        .container = MuxerWithThreads(L"mp4"),
        .audioHeld = kMp4Audio,
        .gpuCapable = true,
    },
    {
        .format = ORV_VIDEO_FORMAT_H264_BASELINE,
        .name = u"H.264 (Baseline)",
        .shownContainer = ORV_MEDIA_CONTAINER_MP4,
        .shownCodec = ORV_MEDIA_CODEC_ID_H264_BASELINE,
        .namedCodec = Named(ORV_MEDIA_CODEC_ID_H264_BASELINE),
        .encoder = "libx264",
        .codec = X264(EX264Preset::kBaseline20),
        .container = MuxerWithThreads(L"mp4"),
        .audioHeld = kMp4Audio,
        .gpuCapable = true,
    },
    {
        .format = ORV_VIDEO_FORMAT_H264_HIGH,
        .name = u"H.264 (High)",
        .shownContainer = ORV_MEDIA_CONTAINER_MP4,
        .shownCodec = ORV_MEDIA_CODEC_ID_H264,
        .namedCodec = Named(ORV_MEDIA_CODEC_ID_H264_HIGH),
        .encoder = "libx264",
        .codec = X264(EX264Preset::kHigh31),
        .container = MuxerWithThreads(L"mp4"),
        .audioHeld = kMp4Audio,
        .gpuCapable = true,
    },
    {
        .format = ORV_VIDEO_FORMAT_H264_PSP_HARD,
        .name = u"H.264",
        .shownContainer = ORV_MEDIA_CONTAINER_MP4,
        .shownCodec = ORV_MEDIA_CODEC_ID_H264,
        .namedCodec = Named(ORV_MEDIA_CODEC_ID_H264),
        .encoder = "libx264",
        .codec = X264(EX264Preset::kLevel21),
        .container = MuxerWithThreads(L"mp4"),
        .audioHeld = kMp4Audio,
        .gpuCapable = true,
    },
    {
        .format = ORV_VIDEO_FORMAT_H264_PSP_LITE,
        .name = u"H.264",
        .shownContainer = ORV_MEDIA_CONTAINER_MP4,
        .shownCodec = ORV_MEDIA_CODEC_ID_H264,
        .namedCodec = Named(ORV_MEDIA_CODEC_ID_H264),
        .encoder = "libx264",
        .codec = X264(EX264Preset::kLevel13),
        .container = MuxerWithThreads(L"mp4"),
        .audioHeld = kMp4Audio,
        .gpuCapable = true,
    },
    {
        .format = ORV_VIDEO_FORMAT_AVI_FOR_WII,
        .name = u"MJPEG",
        .shownContainer = ORV_MEDIA_CONTAINER_AVI,
        .shownCodec = ORV_MEDIA_CODEC_ID_MJPEG,
        .namedCodec = Named(ORV_MEDIA_CODEC_ID_MJPEG),
        .codec = VideoEncoder(L" -vcodec mjpeg", L"-c:v mjpeg"),
        .container = Muxer(L"avi"),
        .audioHeld = kEncodableAudio,
        .geometry = {EAspectRule::kFrame},
    },
    {
        .format = ORV_VIDEO_FORMAT_WEBM,
        .name = u"WebM",
        .shownContainer = ORV_MEDIA_CONTAINER_MKV,
        .shownCodec = ORV_MEDIA_CODEC_ID_VP8,
        .namedCodec = Named(ORV_MEDIA_CODEC_ID_VP8),
        // The classic tool's default for the muxer was VP8; today's is VP9 (4:4:4 from a 4:4:4
        // input, which browsers refuse), so the current dialect names VP8 in 4:2:0.
        .codec = {.option = {L"", L"-c:v libvpx -pix_fmt yuv420p"},
                  .currentSameQuality = L"-crf 18"},
        .container = MuxerWithThreads(L"webm"),
        .audioHeld = kAudioVorbis,
    },
    {
        .format = ORV_VIDEO_FORMAT_WMV,
        .name = u"Windows Media Video 9",
        .shownContainer = ORV_MEDIA_CONTAINER_ASF,
        .shownCodec = ORV_MEDIA_CODEC_ID_WMV3,
        .namedCodec = Named(ORV_MEDIA_CODEC_ID_WMV3),
        .codec = VideoEncoder(L" -vcodec wmv2", L"-c:v wmv2"),
        .container = Muxer(L"asf"),
        .audioHeld = kEncodableAudio,
    },
    {
        .format = ORV_VIDEO_FORMAT_M2TS,
        .name = u"M2TS",
        .shownContainer = ORV_MEDIA_CONTAINER_M2TS,
        .shownCodec = ORV_MEDIA_CODEC_ID_MPEG2VIDEO,
        .namedCodec = Named(ORV_MEDIA_CODEC_ID_MPEG2VIDEO),
        // The muxer's default codec; the classic text has a lone space.
        .codec = VideoEncoder(L" ", L""),
        .container = MuxerWithThreads(L"mpegts"),
        .audioHeld = kTransportStreamAudio,
    },
};

constexpr TDialectPieces kLibvoAac = {L" -acodec libvo_aacenc", L"aac"};
constexpr TDialectPieces kAacExperimental = {L" -acodec aac -strict experimental", L"aac"};
constexpr TDialectPieces kMp3Lame = {L" -acodec libmp3lame", L"libmp3lame"};
constexpr TDialectPieces kMp2 = {L" -acodec mp2", L"mp2"};
constexpr TDialectPieces kAmrNb = {L" -acodec libopencore_amrnb", L"libopencore_amrnb"};
constexpr TDialectPieces kWmav2 = {L" -acodec wmav2", L"wmav2"};
// Formats whose classic piece named no codec and left it to the container: today's containers
// choose other defaults (MP2 in VOB, AAC in MP4, Vorbis in Matroska), so the current dialect
// names the format's encoder.
constexpr TDialectPieces OnlyCurrent(std::wstring_view encoder) { return {L"", encoder}; }

// PCM U8 comes before S16LE and S32LE: hosts show the list in this order.
constexpr TAudioFormatRow kAudioRows[] = {
    {.format = ORV_AUDIO_FORMAT_SAME_AS_INPUT, .name = kSameAsInputName},
    {
        .format = ORV_AUDIO_FORMAT_RAW,
        .name = u"Raw",
        .furtherCodec = {L" -acodec copy", L"copy"},
    },
    {
        .format = ORV_AUDIO_FORMAT_AAC,
        .codecBit = kAudioAac,
        .name = u"AAC",
        .inputCodec = ORV_MEDIA_CODEC_ID_AAC,
        .mainCodec = kLibvoAac,
        .furtherCodec = kAacExperimental,
        .inputContainer = false,
    },
    {
        .format = ORV_AUDIO_FORMAT_AAC_2,
        .codecBit = kAudioAac,
        .name = u"AAC",
        .offered = false,
        .mainCodec = kLibvoAac,
        .furtherCodec = kAacExperimental,
    },
    {
        .format = ORV_AUDIO_FORMAT_MP3,
        .codecBit = kAudioMp3,
        .name = u"MP3",
        .inputCodec = ORV_MEDIA_CODEC_ID_MP3,
        .mainCodec = kMp3Lame,
        .furtherCodec = kMp3Lame,
        .container = Muxer(L"mp3"),
    },
    {
        .format = ORV_AUDIO_FORMAT_MP2,
        .codecBit = kAudioMp2,
        .name = u"MP2",
        .inputCodec = ORV_MEDIA_CODEC_ID_MP2,
        .mainCodec = kMp2,
        .furtherCodec = kMp2,
    },
    {
        .format = ORV_AUDIO_FORMAT_AMR_NB,
        .codecBit = kAudioAmrNb,
        .name = u"AMR NB",
        .inputCodec = ORV_MEDIA_CODEC_ID_AMR_NB,
        .mainCodec = kAmrNb,
        .furtherCodec = kAmrNb,
    },
    {
        .format = ORV_AUDIO_FORMAT_OGG,
        .codecBit = kAudioVorbis,
        .name = u"OGG",
        // The current dialect names the encoder with the codec, so that a video container
        // gets Vorbis too.
        .mainCodec = OnlyCurrent(L"libvorbis"),
        .furtherCodec = OnlyCurrent(L"libvorbis"),
        .container = {.muxer = L"ogg", .extra = {L" -acodec libvorbis", L""}},
    },
    {
        .format = ORV_AUDIO_FORMAT_WAV,
        .codecBit = kAudioPcmS16,
        .name = u"WAV",
        .inputCodec = ORV_MEDIA_CODEC_ID_ADPCM_IMA_WAV,
        .mainCodec = OnlyCurrent(L"pcm_s16le"),
        .furtherCodec = OnlyCurrent(L"pcm_s16le"),
        .container = Muxer(L"wav"),
    },
    {
        .format = ORV_AUDIO_FORMAT_WMAV2,
        .codecBit = kAudioWma,
        .name = u"WMA",
        .inputCodec = ORV_MEDIA_CODEC_ID_WMAV2,
        .mainCodec = kWmav2,
        .furtherCodec = kWmav2,
        .container = Muxer(L"asf"),
    },
    {
        .format = ORV_AUDIO_FORMAT_MP4,
        .codecBit = kAudioAac,
        .name = u"MP4",
        .mainCodec = OnlyCurrent(L"aac"),
        .furtherCodec = OnlyCurrent(L"aac"),
        // The classic tool's AAC encoder was experimental.
        .container = {.muxer = L"mp4", .extra = {L" -strict experimental", L""}},
    },
    {
        .format = ORV_AUDIO_FORMAT_FLAC,
        .codecBit = kAudioFlac,
        .name = u"FLAC",
        .inputCodec = ORV_MEDIA_CODEC_ID_FLAC,
        .mainCodec = OnlyCurrent(L"flac"),
        .furtherCodec = OnlyCurrent(L"flac"),
        .container = Muxer(L"flac"),
    },
    {.format = ORV_AUDIO_FORMAT_APE,
     .codecBit = kAudioApe,
     .name = u"APE",
     .inputCodec = ORV_MEDIA_CODEC_ID_APE},
    {.format = ORV_AUDIO_FORMAT_AC3,
     .codecBit = kAudioAc3,
     .name = u"AC3",
     .inputCodec = ORV_MEDIA_CODEC_ID_AC3,
     .mainCodec = OnlyCurrent(L"ac3"),
     .furtherCodec = OnlyCurrent(L"ac3")},
    {
        .format = ORV_AUDIO_FORMAT_PCM_U8,
        .codecBit = kAudioPcmU8,
        .name = u"PCM U8",
        .inputCodec = ORV_MEDIA_CODEC_ID_PCM_U8,
        .mainCodec = {L" -acodec pcm_u8", L"pcm_u8"},
    },
    {
        .format = ORV_AUDIO_FORMAT_PCM_S16LE,
        .codecBit = kAudioPcmS16,
        .name = u"PCM S16LE",
        .inputCodec = ORV_MEDIA_CODEC_ID_PCM_S16LE,
        .mainCodec = {L" -acodec pcm_s16le", L"pcm_s16le"},
    },
    {
        .format = ORV_AUDIO_FORMAT_PCM_S32LE,
        .codecBit = kAudioPcmS32,
        .name = u"PCM S32LE",
        .inputCodec = ORV_MEDIA_CODEC_ID_PCM_S32LE,
        .mainCodec = {L" -acodec pcm_s32le", L"pcm_s32le"},
    },
    {
        .format = ORV_AUDIO_FORMAT_VORBIS,
        .codecBit = kAudioVorbis,
        .name = kUnnamedAudioFormatName,
        // The current tool's native Vorbis encoder is experimental and takes two channels only.
        .mainCodec = {L" -acodec vorbis", L"libvorbis"},
    },
    {
        .format = ORV_AUDIO_FORMAT_M4A,
        .codecBit = kAudioAac,
        .name = u"M4A",
        .mainCodec = kLibvoAac,
        .container = Muxer(L"ipod"),
    },
};

constexpr TVideoFormatRow kUnlistedVideo{};
constexpr TAudioFormatRow kUnlistedAudio{};

template <typename Row>
constexpr bool EachFormatOnce(std::span<const Row> rows) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t j = i + 1; j < rows.size(); ++j)
            if (rows[i].format == rows[j].format) return false;
    return true;
}

// The inverse lookups (VideoFormatOfCodec, AudioFormatOfCodec) need one row per input codec.
template <typename Row>
constexpr bool EachInputCodecOnce(std::span<const Row> rows) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t j = i + 1; j < rows.size(); ++j)
            if (rows[i].inputCodec != ORV_MEDIA_CODEC_ID_UNKNOWN &&
                rows[i].inputCodec == rows[j].inputCodec)
                return false;
    return true;
}

constexpr bool ContainersAreWhole(const TContainerPieces& c) {
    const bool flagsWithoutMuxer = c.threads || c.rateLimit || c.sameQualityInExtra ||
                                   !c.extra.classic.empty() || !c.extra.current.empty();
    return !(c.muxer.empty() && flagsWithoutMuxer);
}

constexpr bool VideoRowsAreConsistent() {
    for (const TVideoFormatRow& row : kVideoRows) {
        // An encoded format without a muxer would take the audio format's container.
        if (row.format >= 0 && row.container.muxer.empty()) return false;
        if (!ContainersAreWhole(row.container)) return false;
        // libx264 takes the place of the codec option; a row has one or the other.
        if (row.codec.x264 &&
            (!row.codec.option.classic.empty() || !row.codec.option.current.empty()))
            return false;
        // The GPU writes H.264 into MP4 or FLV, as the libx264 rows do on the tool's road.
        if (row.gpuCapable &&
            (!row.codec.x264 || (row.container.muxer != L"mp4" && row.container.muxer != L"flv")))
            return false;
    }
    return true;
}

constexpr bool AudioRowsAreConsistent() {
    for (const TAudioFormatRow& row : kAudioRows) {
        if (!ContainersAreWhole(row.container)) return false;
        if (row.container.threads || row.container.rateLimit || row.container.sameQualityInExtra)
            return false;  // video matters, written only for video formats
    }
    return true;
}

static_assert(EachFormatOnce<TVideoFormatRow>(kVideoRows), "a video format has two rows");
static_assert(EachFormatOnce<TAudioFormatRow>(kAudioRows), "an audio format has two rows");
static_assert(EachInputCodecOnce<TVideoFormatRow>(kVideoRows),
              "a video input codec is matched twice");
static_assert(EachInputCodecOnce<TAudioFormatRow>(kAudioRows),
              "an audio input codec is matched twice");
static_assert(VideoRowsAreConsistent());
static_assert(AudioRowsAreConsistent());

template <typename Row, typename Format>
const Row& Find(std::span<const Row> rows, Format format, const Row& unlisted) {
    const auto it = std::find_if(rows.begin(), rows.end(),
                                 [&](const Row& row) { return row.format == format; });
    return it != rows.end() ? *it : unlisted;
}

}  // namespace

std::span<const TVideoFormatRow> VideoFormatRows() { return kVideoRows; }
std::span<const TAudioFormatRow> AudioFormatRows() { return kAudioRows; }

const TVideoFormatRow& VideoFormatRow(TORVVideoFormatType format) {
    return Find<TVideoFormatRow>(kVideoRows, format, kUnlistedVideo);
}

const TAudioFormatRow& AudioFormatRow(TORVAudioFormatType format) {
    return Find<TAudioFormatRow>(kAudioRows, format, kUnlistedAudio);
}

bool ContainerHoldsAudio(TORVVideoFormatType video, TORVAudioFormatType audio) {
    const TVideoFormatRow& videoRow = VideoFormatRow(video);
    const unsigned bit = AudioFormatRow(audio).codecBit;
    if (videoRow.container.muxer.empty() || bit == 0) return true;
    return (videoRow.audioHeld & bit) != 0;
}

bool IsGpuCapableFormat(TORVVideoFormatType format) { return VideoFormatRow(format).gpuCapable; }
