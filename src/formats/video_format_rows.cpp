// The video format rows (output_formats.h), checked at compile time (format_row_checks.h).
#include "formats/format_row_checks.h"
#include "formats/output_formats.h"

namespace {

// Sets the kind and the codec together, which keeps the rule that a codec stands there only with
// kCodec. The initialiser is positional, so it relies on kind being declared before codec. Rows
// that follow the input write kSameAsInput in braces themselves and leave the codec unknown; a row
// that sets nothing, such as ORV_VIDEO_FORMAT_JAMAICA, keeps kNone and shows an empty codec name.
constexpr TFormatCodec Named(TORVMediaCodecType codec) { return {TFormatCodec::kCodec, codec}; }

// Codec options written the same way in both dialects.
constexpr TVideoCodecPieces VideoEncoder(std::wstring_view classic, std::wstring_view current) {
    // Only the option is set: x264 stays empty, as a preset there would take the option's place,
    // and currentSameQuality keeps its default "-q:v 2". The classic text must bring its own
    // leading space and the current one must not, as in " -vcodec mpeg4" and "-c:v mpeg4". A codec
    // that needs another same-quality text has to fill TVideoCodecPieces itself, as the Motion
    // JPEG and WebM rows do.
    return {.option = {classic, current}};
}
// Leaves both option texts empty, because the preset replaces them and the libx264 arguments are
// written elsewhere in both dialects. A row therefore picks its H.264 settings by preset alone and
// never carries libx264 arguments as text.
constexpr TVideoCodecPieces X264(EX264Preset preset) {
    // The default "-q:v 2" is a quantiser scale for the MPEG-style encoders. The constant-quality
    // setting of libx264 is the CRF, where a lower number means better quality and a larger file,
    // so the same-quality request is answered with it here.
    return {.x264 = preset, .currentSameQuality = L"-crf 18"};
}
// One name serves both dialects, because an empty currentMuxer means the classic name holds for
// the current dialect too. No thread count, extra text or rate limit follows. A row that needs one
// of those, or a different current muxer, writes its container out in braces: Motion JPEG uses
// image2 in the classic dialect and avi in the current one.
constexpr TContainerPieces Muxer(std::wstring_view muxer) { return {.muxer = muxer}; }
// Differs from Muxer only in asking for the "-threads N" option after the muxer. The row says
// whether the option is written; the number N is not part of the table, so changing the thread
// count never touches a row.
constexpr TContainerPieces MuxerWithThreads(std::wstring_view muxer) {
    return {.muxer = muxer, .threads = true};
}

// What each container holds, as the converter tool (FFmpeg 5.1) writes and reads it back. Left
// out everywhere: APE, which the tool cannot encode. MP4 takes no PCM, WMA or FLAC (FLAC only as
// an experiment); the MPEG program and transport streams take no PCM of ours, no Vorbis (in
// program streams), FLAC or WMA; WebM takes Vorbis alone, SWF MP3 alone, 3GP AAC and AMR.
constexpr unsigned kEncodableAudio = kAnyAudio & ~kAudioApe & ~kAudioAmrNb;
// Shared by the mp4 and psp muxers, so a change here reaches both. ContainerHoldsAudio tests an
// audio format's bit against this mask: the mask is 1 + 2 + 4 + 8 + 16 + 2048 = 2079, the FLAC bit
// is 512, and 2079 & 512 is 0, so FLAC is refused, while AAC (bit 1) gives 1 and is accepted. AMR
// is named here because MP4 holds it, although kEncodableAudio leaves it out.
constexpr unsigned kMp4Audio =
    kAudioAac | kAudioMp3 | kAudioMp2 | kAudioVorbis | kAudioAc3 | kAudioAmrNb;
// Built on the MP4 mask, so a codec added there is accepted in MOV as well. The PCM bits add 32 +
// 64 + 128 = 224, which makes 2303; WMA, FLAC and APE stay refused.
constexpr unsigned kMovAudio = kMp4Audio | kAudioPcmU8 | kAudioPcmS16 | kAudioPcmS32;
// Used by the vob muxer and by both rows with the dvd muxer. AAC is not among the bits, so asking
// for it with one of these formats makes ContainerHoldsAudio return false: 2054 & 1 is 0.
constexpr unsigned kProgramStreamAudio = kAudioMp3 | kAudioMp2 | kAudioAc3;
// The program stream set with AAC added, 2055 against 2054. The two masks are spelled out
// separately, so a codec added to one does not reach the other. Only the M2TS row uses this one.
constexpr unsigned kTransportStreamAudio = kAudioAac | kAudioMp3 | kAudioMp2 | kAudioAc3;
// The narrowest mask that still offers a choice: 1 + 8 = 9. MP3 (bit 2) is refused, as 9 & 2 is 0.
// It goes with the H.263 row, whose container is 3gp.
constexpr unsigned k3gpAudio = kAudioAac | kAudioAmrNb;
// Holding a codec does not settle its sample rate. The FLV row ties kFlashSampleRates to MP3
// alone: in the current dialect, with the rate left at 0, MP3 from a 48000 Hz input becomes 44100
// Hz and from an 8000 Hz input 11025 Hz, while AAC is not bound by the list. The SWF row sets no
// such condition, so the list binds its audio whatever the format. Of the PCM codecs only the
// 8-bit and 16-bit ones are held.
constexpr unsigned kFlvAudio = kAudioAac | kAudioMp3 | kAudioPcmU8 | kAudioPcmS16;

// The exact NTSC rate, about 29.97003, kept as a ratio rather than rounded to 29.97. The operands
// must stay floating point, as integer division would give 29. In the PSP rows it is a ceiling, so
// a 25 frames per second input is already within it; in the DVD row it is the fixed rate of the
// NTSC norm.
constexpr double kNtscRate = 30000.0 / 1001.0;
// The H.263 encoder takes these five sizes only.
constexpr TPictureSize kH263Sizes[] = {{1408, 1152}, {704, 576}, {352, 288}, {176, 144}, {128, 96}};
// The SWF and FLV muxers refuse other rates ("swf does not support that sample rate").
constexpr int kFlashSampleRates[] = {44100, 22050, 11025};
// DVD-Video requires 48 kHz.
constexpr int kDvdSampleRates[] = {48000};

// Hosts list the formats in this order, so moving a row reorders their list. A column left out
// keeps its default, and defaults carry meaning: no encoder means always offered, no muxer means
// the audio format's container is used, no pictureSizes means any size. Designators must follow
// the order of the struct's fields or the table does not compile. In the DVD row, with the host's
// size left at 0, an input at 25 frames per second gets 720x576 at 25 and one at 24 gets 720x480
// at 29.97; the buffer is 224 * 1024 * 8 = 1835008 bits.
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
        // Memory Stick Video: MPEG-4 at 320x240.
        .device = TDeviceColumn{.profile = {.width = 320,
                                            .height = 240,
                                            .frameRate = kNtscRate,
                                            .maxBitrate = 768000}},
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
        // The handheld's screen; its players decode MPEG-4 in software.
        .device = TDeviceColumn{.profile = {.width = 256,
                                            .height = 192,
                                            .fitInside = true,
                                            .frameRate = 24.0,
                                            .maxBitrate = 512000}},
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
        .pictureSizes = kH263Sizes,
    },
    {
        .format = ORV_VIDEO_FORMAT_SWF,
        .name = u"H.263",
        .shownContainer = ORV_MEDIA_CONTAINER_SWF,
        .shownCodec = ORV_MEDIA_CODEC_ID_H263,
        .namedCodec = Named(ORV_MEDIA_CODEC_ID_H263),
        .container = Muxer(L"swf"),
        .audioHeld = kAudioMp3,
        .sampleRates = {.rates = kFlashSampleRates},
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
        .sampleRates = {.rates = kFlashSampleRates, .onlyWithAudio = kAudioMp3},
        .gpuCapable = true,
        .gpuWords = TGpuWords{.flavour = 2,
                              .profile = 1,
                              .bFrames = 3,
                              .cabac = 1,
                              .word9 = 1,
                              .referenceFrames = 1,
                              .gopLength = 25,
                              .peakFactor = 1.5},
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
        // DVD-Video: MPEG-2 at the norm's size and rate, at most 9.8 Mbit/s into the standard's
        // 224 KiB buffer; 6 Mbit/s unless the host asks for more.
        .device =
            TDeviceColumn{.profile = {.width = 720,
                                      .height = 576,
                                      .frameRate = 25.0,
                                      .fixedRate = true,
                                      .maxBitrate = 9800000,
                                      .inheritedBitrate = 6000000,
                                      .peakBitrate = 9800000,
                                      .bufferBits = 224 * 1024 * 8},
                          .ntsc = TNormFrame{.width = 720, .height = 480, .frameRate = kNtscRate}},
        .sampleRates = {.rates = kDvdSampleRates},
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
        .gpuWords = TGpuWords{.flavour = 0,
                              .profile = 1,
                              .bFrames = 3,
                              .cabac = 0,
                              .word9 = 1,
                              .referenceFrames = 1,
                              .gopLength = 25,
                              .peakFactor = 1.5},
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
        .gpuWords = TGpuWords{.flavour = 0,
                              .profile = 0,
                              .bFrames = 0,
                              .cabac = 0,
                              .word9 = 1,
                              .referenceFrames = 1,
                              .gopLength = 25,
                              .peakFactor = 1.2},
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
        .gpuWords = TGpuWords{.flavour = 0,
                              .profile = 2,
                              .bFrames = 6,
                              .cabac = 1,
                              .word9 = 1,
                              .referenceFrames = 1,
                              .gopLength = 50,
                              .peakFactor = 1.5},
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
        // H.264 Main at level 2.1 (at most 4 Mbit/s into a 4 Mbit buffer) at the screen's size.
        .device = TDeviceColumn{.profile = {.width = 480,
                                            .height = 272,
                                            .frameRate = kNtscRate,
                                            .maxBitrate = 4000000,
                                            .inheritedBitrate = 1500000,
                                            .peakBitrate = 4000000,
                                            .bufferBits = 4000000}},
        .gpuCapable = true,
        .gpuWords = TGpuWords{.flavour = 0,
                              .profile = 1,
                              .bFrames = 3,
                              .cabac = 1,
                              .word9 = 1,
                              .referenceFrames = 1,
                              .gopLength = 25,
                              .peakFactor = 1.3},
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
        // H.264 Baseline at level 1.3: 768 kbit/s into a 2 Mbit buffer.
        .device = TDeviceColumn{.profile = {.width = 320,
                                            .height = 240,
                                            .frameRate = kNtscRate,
                                            .maxBitrate = 768000,
                                            .peakBitrate = 768000,
                                            .bufferBits = 2000000}},
        .gpuCapable = true,
        .gpuWords = TGpuWords{.flavour = 0,
                              .profile = 1,
                              .bFrames = 1,
                              .cabac = 0,
                              .word9 = 1,
                              .gopLength = 25,
                              .peakFactor = 1.1},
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
        // The console's photo player takes Motion JPEG up to 640x480 at 30 frames per second.
        .device =
            TDeviceColumn{
                .profile = {.width = 640, .height = 480, .fitInside = true, .frameRate = 30.0}},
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

// Stands in for a code that has no row. Its defaults make the callers' answers follow without a
// special case: the empty muxer makes ContainerHoldsAudio return true, gpuCapable is false, and
// format stays ORV_VIDEO_FORMAT_UNKNOWN, so comparing format with the code asked for shows that
// there was no row. It is kept outside kVideoRows so that it never appears among the listed
// formats.
constexpr TVideoFormatRow kUnlistedVideo{};

// A lookup returns a single row for a code, so a second row with the same code would leave one of
// the two without effect. The format code is the key, not the name: "H.263" names three rows and
// "H.264" two, which is allowed.
static_assert(format_rows::EachFormatOnce<TVideoFormatRow>(kVideoRows),
              "a video format has two rows");
// Finding the matching output format for an input codec needs one answer, so only one of the rows
// that write a codec may claim it. H.264 input belongs to ORV_VIDEO_FORMAT_H264_MAIN; the
// Baseline, High and PSP rows leave inputCodec unset. Many rows do so, which means the unknown
// codec does not count as a repeat. A new row for a codec already claimed must leave the column
// out.
static_assert(format_rows::EachInputCodecOnce<TVideoFormatRow>(kVideoRows),
              "a video input codec is matched twice");
// The check runs in the compiler, which is possible only while every row is a constant expression:
// literals, constexpr arrays and the constexpr helpers above. A value worked out at run time
// cannot go into the table. No message is given here, so a failure points at this expression, and
// the rule that was broken has to be looked up in format_row_checks.h.
static_assert(format_rows::VideoRowsAreConsistent(kVideoRows));

}  // namespace

std::span<const TVideoFormatRow> VideoFormatRows() { return kVideoRows; }

const TVideoFormatRow& VideoFormatRow(TORVVideoFormatType format) {
    // The rows stand in listing order, not in the order of their codes, so the code is searched
    // for and must not be used as an index into the table.
    return format_rows::Find<TVideoFormatRow>(kVideoRows, format, kUnlistedVideo);
}
