/*
 * Decides which jobs get their APE input decoded ahead of conversion, and rewrites such a job so
 * that the road after the decode sees a plain WAV input. The rewritten format fields come from
 * what the decode reports as written, not from the job's old values; fields not set here pass
 * through unchanged.
 */
#include "audio/ape_input/decoded_input_job.h"

#include "platform/path_text.h"
#include "platform/text.h"

namespace audio {

namespace {

struct TPcmCodec {
    std::int32_t id;
    const wchar_t* name;
};

TPcmCodec PcmCodecOfBits(int bits) {
    switch (bits) {
        case 8:
            return {ORV_MEDIA_CODEC_ID_PCM_U8, L"pcm_u8"};
        case 24:
            return {ORV_MEDIA_CODEC_ID_PCM_S24LE, L"pcm_s24le"};
        case 32:
            return {ORV_MEDIA_CODEC_ID_PCM_S32LE, L"pcm_s32le"};
        default:
            return {ORV_MEDIA_CODEC_ID_PCM_S16LE, L"pcm_s16le"};
    }
}

}  // namespace

bool TakesDecodedApeInput(const TConversionJob& job) {
    return job.inputAudioCodecId == ORV_MEDIA_CODEC_ID_APE && job.WantsAudio() && !job.WantsVideo();
}

TConversionJob DecodedInputJob(TConversionJob job, const std::filesystem::path& wav,
                               const TIntervalWav& written) {
    const TPcmCodec codec = PcmCodecOfBits(written.bitsPerSample);
    job.inputFileName = platform::PathUtf16(wav);
    job.inputContainerName = L"wav";
    job.inputAudioCodecId = codec.id;
    job.inputAudioCodecName = codec.name;
    job.inputAudioSampleRate = static_cast<std::int32_t>(written.sampleRate);
    job.inputAudioChannels = written.channels;
    job.inputAudioBitrate =
        static_cast<std::int32_t>(written.sampleRate * written.channels * written.bitsPerSample);
    job.inputVideoStreamIndex = -1;
    job.inputAudioStreamIndex = 0;
    // The WAV already begins at the interval, so a start of 30 s left here would be applied twice,
    // past the end of a 10 s file.
    job.startOffset = 0.0;
    job.intervalDuration = -1.0;
    // 441000 blocks at 44100 Hz give 10.0 s; at a rate of 0 the job keeps its old duration.
    if (written.sampleRate != 0)
        job.duration =
            static_cast<double>(written.blocks) / static_cast<double>(written.sampleRate);
    return job;
}

}  // namespace audio
