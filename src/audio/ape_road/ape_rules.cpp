/*
 * The decisions of the APE road, kept apart from its threads and state. Before a run they give the
 * compression level and the way in; after it they turn the compressor's result into a conversion
 * error and check the file it made. Only that last check opens a file; the others depend on their
 * arguments alone.
 */
#include "audio/ape_road/ape_rules.h"

#include <cstdint>
#include <vector>

#include "audio/ape/decoder.h"
#include "audio/ape/sdk_functions.h"

namespace audio {

// Settings 0 to 4 become 1000 to 5000, so 3 gives 4000. A real bit rate such as 128000, or a
// negative value, gives 2000, the same as setting 1.
int GetApeCompressionLevel(std::int32_t bitrate) {
    return bitrate >= 0 && bitrate <= 4 ? 1000 * (bitrate + 1) : 2000;
}

TApeInput ClassifyApeInput(int codecId, std::string_view formatName, int channels) {
    // Tested before the container and the channel count, which therefore do not matter for an APE
    // input.
    if (codecId == ORV_MEDIA_CODEC_ID_APE) return TApeInput::Ape;
    const bool readablePcm = codecId == ORV_MEDIA_CODEC_ID_PCM_U8 ||
                             codecId == ORV_MEDIA_CODEC_ID_PCM_S16LE ||
                             codecId == ORV_MEDIA_CODEC_ID_PCM_S24LE;
    if (readablePcm && formatName == "wav" && (channels == 1 || channels == 2))
        return TApeInput::Wav;
    return TApeInput::Other;
}

TApeInput ClassifyApeInput(int codecId, std::string_view formatName, int channels, int sampleRate,
                           int hostSampleRate, int hostChannels) {
    // Zero or less means the host asked for nothing. This comparison comes before the codec's, so
    // even an APE input at 44100 Hz goes through the WAV stage when the host wants 48000.
    const bool otherRate = hostSampleRate > 0 && hostSampleRate != sampleRate;
    const bool otherChannels = hostChannels > 0 && hostChannels != channels;
    if (otherRate || otherChannels) return TApeInput::Other;
    return ClassifyApeInput(codecId, formatName, channels);
}

TORVConverterErrorCode ApeResultToErrorCode(int result) {
    switch (result) {
        // A stop on request is no error to report, yet it is not a finished file either: the road
        // places its output only when CMonkey's result is kSucceeded.
        case kApeSuccess:
        case kApeErrorUserStoppedProcessing:
            return ORV_CONVERTER_ERROR_SUCCESS;
        case kApeErrorIoRead:
            return ORV_CONVERTER_ERROR_OPEN_FAILED;
        case kApeErrorIoWrite:
            return ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME;
        case kApeErrorInvalidInputFile:
        case kApeErrorInvalidChecksum:
        case kApeErrorDecompressingFrame:
            return ORV_CONVERTER_ERROR_DAMAGED_INPUT_FILE;
        case kApeErrorInsufficientMemory:
            return ORV_CONVERTER_ERROR_INTERNAL;
        case kApeErrorUnsupportedFileType:
        case kApeErrorUnsupportedFileVersion:
            return ORV_CONVERTER_ERROR_UNSUPPORTED_CODEC;
        default:
            return ORV_CONVERTER_ERROR_UNKNOWN;
    }
}

TORVConverterErrorCode JudgeApeOutput(const char* path, double* seconds) {
    ape::Decoder decoder;
    std::vector<std::uint8_t> pcm;
    // The order matters: the header is read only after a successful open, and frame 0 is decoded
    // only when the header tells of some blocks. *seconds is left alone when any step fails.
    const bool holds = decoder.Open(path) == ape::Error::kNone &&
                       decoder.Info().TotalBlocks() > 0 &&
                       decoder.DecodeFrame(0, pcm) == ape::Error::kNone && !pcm.empty();
    // FFmpeg's reader takes at most two channels: the header is read by our own.
    if (holds && seconds && decoder.Info().sampleRate > 0)
        *seconds = static_cast<double>(decoder.Info().TotalBlocks()) / decoder.Info().sampleRate;
    return holds ? ORV_CONVERTER_ERROR_SUCCESS : ORV_CONVERTER_ERROR_DECODE_FAILED;
}

}  // namespace audio
