// The audio format rows (output_formats.h), checked at compile time (format_row_checks.h).
#include "formats/format_row_checks.h"
#include "formats/output_formats.h"

namespace {

constexpr TContainerPieces Muxer(std::wstring_view muxer) { return {.muxer = muxer}; }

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
        .audioOnlyRoad = EAudioOnlyRoad::kMp3Encoder,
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
     .inputCodec = ORV_MEDIA_CODEC_ID_APE,
     .audioOnlyRoad = EAudioOnlyRoad::kApeCompressor},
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
        // The classic GPU mux wrote a lone space for it.
        .classicGpuMuxCodec = L" ",
    },
    {
        .format = ORV_AUDIO_FORMAT_M4A,
        .codecBit = kAudioAac,
        .name = u"M4A",
        .mainCodec = kLibvoAac,
        .container = Muxer(L"ipod"),
        // The classic GPU mux left the codec to its MP4 container.
        .classicGpuMuxCodec = L"",
    },
};

constexpr TAudioFormatRow kUnlistedAudio{};

static_assert(format_rows::EachFormatOnce<TAudioFormatRow>(kAudioRows),
              "an audio format has two rows");
static_assert(format_rows::EachInputCodecOnce<TAudioFormatRow>(kAudioRows),
              "an audio input codec is matched twice");
static_assert(format_rows::AudioRowsAreConsistent(kAudioRows));

}  // namespace

std::span<const TAudioFormatRow> AudioFormatRows() { return kAudioRows; }

const TAudioFormatRow& AudioFormatRow(TORVAudioFormatType format) {
    return format_rows::Find<TAudioFormatRow>(kAudioRows, format, kUnlistedAudio);
}
