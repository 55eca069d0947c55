// The APE road's level, input and error rules.
#include "audio/ape_road/ape_rules.h"

#include <gtest/gtest.h>

#include "audio/ape/sdk_functions.h"

namespace {

using audio::TApeInput;

TEST(ApeCompressionLevel, SettingsZeroToFourPickTheLevelsAndOthersTheNormalOne) {
    // The level is 1000 * (setting + 1) for 0 to 4. Anything else gives 2000, including a real bit
    // rate such as 128000 left over from a lossy format.
    const struct {
        int bitrate;
        int level;
    } cases[] = {{0, 1000}, {1, 2000}, {2, 3000},  {3, 4000},     {4, 5000},
                 {5, 2000}, {7, 2000}, {-1, 2000}, {128000, 2000}};
    for (const auto& c : cases)
        EXPECT_EQ(audio::GetApeCompressionLevel(c.bitrate), c.level) << c.bitrate;
}

TEST(ApeInput, OnlyWavFilesTheCompressorReadsSkipTheWavStage) {
    // Codec, container and channel count decide together: 16-bit little-endian PCM is taken
    // directly from a stereo WAV file, but goes through the WAV stage with 6 channels or from an
    // MP4 container.
    const struct {
        int codec;
        const char* format;
        int channels;
        TApeInput expected;
    } cases[] = {
        {ORV_MEDIA_CODEC_ID_PCM_S16LE, "wav", 2, TApeInput::Wav},
        {ORV_MEDIA_CODEC_ID_PCM_U8, "wav", 1, TApeInput::Wav},
        {ORV_MEDIA_CODEC_ID_PCM_S24LE, "wav", 2, TApeInput::Wav},
        // PCM the compressor cannot read, or PCM in another container, is decoded first.
        {ORV_MEDIA_CODEC_ID_PCM_S16LE, "wav", 6, TApeInput::Other},
        {ORV_MEDIA_CODEC_ID_PCM_F32LE, "wav", 2, TApeInput::Other},
        {ORV_MEDIA_CODEC_ID_PCM_S32LE, "wav", 2, TApeInput::Other},
        {ORV_MEDIA_CODEC_ID_PCM_S16BE, "aiff", 2, TApeInput::Other},
        {ORV_MEDIA_CODEC_ID_PCM_S16LE, "mov,mp4,m4a,3gp,3g2,mj2", 2, TApeInput::Other},
        {ORV_MEDIA_CODEC_ID_APE, "ape", 2, TApeInput::Ape},
        {ORV_MEDIA_CODEC_ID_AAC, "mov,mp4,m4a,3gp,3g2,mj2", 2, TApeInput::Other},
        {ORV_MEDIA_CODEC_ID_MP3, "mp3", 2, TApeInput::Other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(audio::ClassifyApeInput(c.codec, c.format, c.channels), c.expected)
            << c.codec << " " << c.format << " " << c.channels;
}

TEST(ApeInput, ARateOrChannelsTheHostAskedForGoThroughTheWavStage) {
    // A host value of 0 asks for nothing, and one equal to the input's changes nothing, so 96000
    // asked of a 96000 Hz file still goes straight to the compressor. A real change, such as 96000
    // to 22050, needs the WAV stage, for APE inputs too. Six channels need it even when the host
    // asks for nothing.
    const struct {
        int codec;
        int channels;
        int rate;
        int hostRate;
        int hostChannels;
        TApeInput expected;
    } cases[] = {
        {ORV_MEDIA_CODEC_ID_PCM_S24LE, 2, 96000, 0, 0, TApeInput::Wav},
        {ORV_MEDIA_CODEC_ID_PCM_S24LE, 2, 96000, 96000, 2, TApeInput::Wav},  // the same
        {ORV_MEDIA_CODEC_ID_PCM_S24LE, 2, 96000, 22050, 0, TApeInput::Other},
        {ORV_MEDIA_CODEC_ID_PCM_S16LE, 2, 44100, 0, 1, TApeInput::Other},
        {ORV_MEDIA_CODEC_ID_APE, 2, 44100, 0, 0, TApeInput::Ape},
        {ORV_MEDIA_CODEC_ID_APE, 2, 44100, 48000, 0, TApeInput::Other},
        {ORV_MEDIA_CODEC_ID_PCM_S16LE, 6, 44100, 0, 0, TApeInput::Other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            audio::ClassifyApeInput(c.codec, c.codec == ORV_MEDIA_CODEC_ID_APE ? "ape" : "wav",
                                    c.channels, c.rate, c.hostRate, c.hostChannels),
            c.expected)
            << c.codec << " " << c.rate << " " << c.hostRate << " " << c.hostChannels;
}

TEST(ApeResult, FailuresOfTheCompressorBecomeConversionErrors) {
    // A stop by the user maps to success, so that closing a running conversion is not reported as
    // a failure. A failed write is reported as a bad output name, and a bad checksum or frame as a
    // damaged input; the whole-conversion tests expect the same codes. Results without a closer
    // match become the unknown error.
    const struct {
        int result;
        TORVConverterErrorCode code;
    } cases[] = {
        {kApeSuccess, ORV_CONVERTER_ERROR_SUCCESS},
        {kApeErrorUserStoppedProcessing, ORV_CONVERTER_ERROR_SUCCESS},
        {kApeErrorIoRead, ORV_CONVERTER_ERROR_OPEN_FAILED},
        {kApeErrorIoWrite, ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME},
        {kApeErrorInvalidInputFile, ORV_CONVERTER_ERROR_DAMAGED_INPUT_FILE},
        {kApeErrorInvalidChecksum, ORV_CONVERTER_ERROR_DAMAGED_INPUT_FILE},
        {kApeErrorDecompressingFrame, ORV_CONVERTER_ERROR_DAMAGED_INPUT_FILE},
        {kApeErrorUnsupportedFileType, ORV_CONVERTER_ERROR_UNSUPPORTED_CODEC},
        {kApeErrorUnsupportedFileVersion, ORV_CONVERTER_ERROR_UNSUPPORTED_CODEC},
        {kApeErrorInsufficientMemory, ORV_CONVERTER_ERROR_INTERNAL},
        {kApeErrorBadParameter, ORV_CONVERTER_ERROR_UNKNOWN},
        {kApeErrorUndefined, ORV_CONVERTER_ERROR_UNKNOWN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(audio::ApeResultToErrorCode(c.result), c.code) << c.result;
}

}  // namespace
