/*
 * Decides whether a job goes through our APE decode, and turns that job into one whose input is
 * the finished WAV file. The job is taken by value, so the caller's own stays as it was. The
 * input's format comes from what the decoder reports as written, while output settings other than
 * the interval pass through untouched.
 */
#include "audio/ape_input/decoded_input_job.h"

#include "platform/path_text.h"
#include "platform/text.h"

namespace audio {

namespace {

struct TPcmCodec {
    std::int32_t id;
    const char* name;
};

TPcmCodec PcmCodecOfBits(int bits) {
    switch (bits) {
        case 8:
            return {ORV_MEDIA_CODEC_ID_PCM_U8, "pcm_u8"};
        case 24:
            return {ORV_MEDIA_CODEC_ID_PCM_S24LE, "pcm_s24le"};
        case 32:
            return {ORV_MEDIA_CODEC_ID_PCM_S32LE, "pcm_s32le"};
        // 16 bits lands here, and so does a depth with no case of its own.
        default:
            return {ORV_MEDIA_CODEC_ID_PCM_S16LE, "pcm_s16le"};
    }
}

}  // namespace

bool TakesDecodedApeInput(const TConversionJob& job) {
    return job.input.m_nOriginalAudioCodecId == ORV_MEDIA_CODEC_ID_APE && job.WantsAudio() &&
           !job.WantsVideo();
}

TConversionJob DecodedInputJob(TConversionJob job, const std::filesystem::path& wav,
                               const TIntervalWav& written) {
    const TPcmCodec codec = PcmCodecOfBits(written.bitsPerSample);
    job.inputFileName =
        platform::Utf8Lossy(platform::PathUtf8(wav));  // well formed, as a job's names are
    job.input.m_bstrOriginalFileFormat = "wav";
    job.input.m_nOriginalAudioCodecId = codec.id;
    job.input.m_bstrOriginalAudioCodec = codec.name;
    job.input.m_nOriginalAudioSampleRate = static_cast<std::int32_t>(written.sampleRate);
    job.input.m_nOriginalAudioChannels = written.channels;
    // Bits per second of plain PCM: 44100 Hz, 2 channels and 16 bits give 1,411,200.
    job.input.m_nOriginalAudioBitrate =
        static_cast<std::int32_t>(written.sampleRate * written.channels * written.bitsPerSample);
    job.input.m_nInputVideoStreamIndex = -1;
    job.input.m_nInputAudioStreamIndex = 0;
    // The interval was cut during the decode. Keeping a start of 30 seconds here would skip
    // another 30 seconds of a file that already begins there.
    job.output.m_dStartOffset = 0.0;
    job.output.m_dIntervalDuration = -1.0;
    if (written.sampleRate != 0)
        job.input.m_dDuration =
            static_cast<double>(written.blocks) / static_cast<double>(written.sampleRate);
    // The WAV file holds the interval our decoder wrote: that is what its conversion promises.
    job.input.m_dClaimedVideoLength = -1.0;
    // With no rate there is no length to compute, so nothing is claimed and m_dDuration keeps the
    // source's value.
    job.input.m_dClaimedAudioLength = written.sampleRate != 0 ? job.input.m_dDuration : -1.0;
    return job;
}

}  // namespace audio
