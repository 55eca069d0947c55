/*
 * Flattens a conversion job, together with the thread count, geometry and pre-pass WAV path
 * settled outside it, into the one structure the command-line builder reads. Output settings come
 * from the job's output part, facts about the source from its input part, and file names, output
 * streams and tags from the job itself. The job is only read, and no value is checked against
 * another here, so a contradictory job reaches the builder as it stands.
 */
#include "conversion/converter_arguments.h"

namespace conversion {

TConversionCommandInput ConversionCommandInput(const TConversionJob& job, unsigned threadCount,
                                               const TGeometry& geometry,
                                               const std::string& prePassWavPath) {
    TConversionCommandInput input;
    input.videoFormat = job.output.m_nOutputVideoFormat;
    input.videoFrameRate = job.output.m_dOutputVideoFrameRate;
    input.videoBitrate = job.output.m_nOutputVideoBitrate;
    input.audioFormat = job.output.m_nOutputAudioFormat;
    input.audioBitrate = job.output.m_nOutputAudioBitrate;
    input.audioSampleRate = job.output.m_nOutputAudioSampleRate;
    input.audioChannels = job.output.m_nOutputAudioChannels;
    input.startOffset = job.output.m_dStartOffset;
    input.intervalDuration = job.output.m_dIntervalDuration;
    input.inputVideoStreamIndex = job.input.m_nInputVideoStreamIndex;
    input.inputAudioStreamIndex = job.input.m_nInputAudioStreamIndex;
    input.inputFileName = job.inputFileName;
    // A name the job doesn't hold becomes an empty string, here and for both codec names, so the
    // builder can't tell a missing name from an empty one.
    input.inputContainerName = job.input.m_bstrOriginalFileFormat.value_or("");
    input.inputVideoCodecName = job.input.m_bstrOriginalVideoCodec.value_or("");
    input.inputVideoBitrate = job.input.m_nOriginalVideoBitrate;
    // The cast carries the id over without checking that it matches an enumerator.
    input.inputVideoCodecId = static_cast<TORVMediaCodecType>(job.input.m_nOriginalVideoCodecId);
    input.inputAudioCodecName = job.input.m_bstrOriginalAudioCodec.value_or("");
    input.inputAudioBitrate = job.input.m_nOriginalAudioBitrate;
    input.inputAudioCodecId = static_cast<TORVMediaCodecType>(job.input.m_nOriginalAudioCodecId);
    input.extendedMode = job.ExtendedMode();
    // Video streams travel as counts only, while the audio lists below are copied whole.
    input.inputVideoStreamCount = static_cast<int>(job.input.m_inputStreams.video.size());
    input.outputVideoStreamCount = static_cast<int>(job.outputStreams.video.size());
    input.inputAudioStreams = job.input.m_inputStreams.audio;
    input.outputAudioStreams = job.outputStreams.audio;
    input.prePassWavPath = prePassWavPath;
    input.sameQuality = job.sameQuality;
    input.additionalCommandLine = job.additionalCommandLine;
    input.threadCount = static_cast<int>(threadCount);
    input.geometry = geometry;
    input.outputFileName = job.outputFileName;
    input.metadata = ToolMetadata(job.tags);
    return input;
}

}  // namespace conversion
