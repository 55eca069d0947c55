/*
 * Picks the depth of a WAV so that decoding loses as little as possible: the PCM codec answers
 * first, then, for lossless codecs, the decoded sample format, and 16 bits stands where neither
 * answers. Both depth tables return kUntold for what they do not know, which sends WavBitsForInput
 * on to its next source. It is plain lookup and keeps no state between calls.
 */
#include "audio/wav_stage/wav_format.h"

#include "muravel/enums.h"

namespace audio {

namespace {

// The media library's sample formats (AVSampleFormat), packed and planar.
enum : std::int32_t {
    kSampleU8 = 0,
    kSampleS16 = 1,
    kSampleS32 = 2,
    kSampleFloat = 3,
    kSampleDouble = 4,
    kSampleU8Planar = 5,
    kSampleS16Planar = 6,
    kSampleS32Planar = 7,
    kSampleFloatPlanar = 8,
    kSampleDoublePlanar = 9,
    kSampleS64 = 10,
    kSampleS64Planar = 11,
};

// No real depth is 0, so it can mean that a table has no answer.
constexpr int kUntold = 0;

int BitsOfSampleFormat(std::int32_t sampleFormat) {
    switch (sampleFormat) {
        case kSampleU8:
        case kSampleU8Planar:
            return 8;
        case kSampleS16:
        case kSampleS16Planar:
            return 16;
        case kSampleS32:
        case kSampleS32Planar:
        case kSampleFloat:
        case kSampleFloatPlanar:
        case kSampleDouble:
        case kSampleDoublePlanar:
        case kSampleS64:
        case kSampleS64Planar:
            return 24;
        default:
            return kUntold;
    }
}

int BitsOfPcmCodec(std::int32_t codecId) {
    switch (codecId) {
        case ORV_MEDIA_CODEC_ID_PCM_U8:
        case ORV_MEDIA_CODEC_ID_PCM_S8:
        case ORV_MEDIA_CODEC_ID_PCM_ZORK:
            return 8;
        case ORV_MEDIA_CODEC_ID_PCM_S16LE:
        case ORV_MEDIA_CODEC_ID_PCM_S16BE:
        case ORV_MEDIA_CODEC_ID_PCM_U16LE:
        case ORV_MEDIA_CODEC_ID_PCM_U16BE:
        case ORV_MEDIA_CODEC_ID_PCM_S16LE_PLANAR:
        // Mu-law and A-law store 8 bits a sample but expand to 14 and 13 bits of linear range, so
        // a depth of 8 would lose some of it.
        case ORV_MEDIA_CODEC_ID_PCM_MULAW:
        case ORV_MEDIA_CODEC_ID_PCM_ALAW:
            return 16;
        case ORV_MEDIA_CODEC_ID_PCM_S24LE:
        case ORV_MEDIA_CODEC_ID_PCM_S24BE:
        case ORV_MEDIA_CODEC_ID_PCM_U24LE:
        case ORV_MEDIA_CODEC_ID_PCM_U24BE:
        case ORV_MEDIA_CODEC_ID_PCM_S24DAUD:
        case ORV_MEDIA_CODEC_ID_PCM_S32LE:
        case ORV_MEDIA_CODEC_ID_PCM_S32BE:
        case ORV_MEDIA_CODEC_ID_PCM_U32LE:
        case ORV_MEDIA_CODEC_ID_PCM_U32BE:
        case ORV_MEDIA_CODEC_ID_PCM_F32LE:
        case ORV_MEDIA_CODEC_ID_PCM_F32BE:
        case ORV_MEDIA_CODEC_ID_PCM_F64LE:
        case ORV_MEDIA_CODEC_ID_PCM_F64BE:
            return 24;
        default:
            return kUntold;  // DVD and Blu-ray PCM carry 16 to 24 bits: the sample format tells
    }
}

bool IsLosslessCodec(std::int32_t codecId) {
    switch (codecId) {
        case ORV_MEDIA_CODEC_ID_FLAC:
        case ORV_MEDIA_CODEC_ID_ALAC:
        case ORV_MEDIA_CODEC_ID_APE:
        case ORV_MEDIA_CODEC_ID_WAVPACK:
        case ORV_MEDIA_CODEC_ID_TTA:
        case ORV_MEDIA_CODEC_ID_SHORTEN:
        case ORV_MEDIA_CODEC_ID_MLP:
        case ORV_MEDIA_CODEC_ID_TRUEHD:
        case ORV_MEDIA_CODEC_ID_WMALOSSLESS:
        case ORV_MEDIA_CODEC_ID_MP4ALS:
        // BitsOfPcmCodec leaves these two untold; without them here they would end at 16 bits even
        // when decoded to 32-bit samples.
        case ORV_MEDIA_CODEC_ID_PCM_DVD:
        case ORV_MEDIA_CODEC_ID_PCM_BLURAY:
            return true;
        default:
            return false;
    }
}

}  // namespace

int WavBitsForInput(std::int32_t codecId, std::int32_t sampleFormat) {
    if (const int bits = BitsOfPcmCodec(codecId); bits != kUntold) return bits;
    // The codec is tested first because lossy decoders often give float: MP3 as kSampleFloatPlanar
    // would otherwise get 24 bits. FLAC as kSampleS32 gets 24, and FLAC with the unknown format -1
    // falls through to 16.
    if (IsLosslessCodec(codecId))
        if (const int bits = BitsOfSampleFormat(sampleFormat); bits != kUntold) return bits;
    return 16;
}

}  // namespace audio
