/*
 * Copies a conversion job into the plain input that BuildConversionCommand reads, together with
 * the thread count, geometry and pre-pass path, which are settled outside the job. No choice
 * between formats is made here.
 */
#include "conversion/converter_arguments.h"

#include "platform/text.h"

namespace conversion {

// A field added to TConversionCommandInput must be filled here as well; otherwise the builder
// silently works with its default.
TConversionCommandInput ConversionCommandInput(const TConversionJob& job, unsigned threadCount,
                                               const TGeometry& geometry,
                                               const std::wstring& prePassWavPath) {
    TConversionCommandInput input;
    input.videoFormat = job.videoFormat;
    input.videoFrameRate = job.videoFrameRate;
    input.videoBitrate = job.videoBitrate;
    input.audioFormat = job.audioFormat;
    input.audioBitrate = job.audioBitrate;
    input.audioSampleRate = job.audioSampleRate;
    input.audioChannels = job.audioChannels;
    input.startOffset = job.startOffset;
    input.intervalDuration = job.intervalDuration;
    input.inputVideoStreamIndex = job.inputVideoStreamIndex;
    input.inputAudioStreamIndex = job.inputAudioStreamIndex;
    input.inputFileName = platform::Utf16ToWideLossy(job.inputFileName);
    input.inputContainerName = job.inputContainerName;
    input.inputVideoCodecName = job.inputVideoCodecName;
    input.inputVideoBitrate = job.inputVideoBitrate;
    input.inputVideoCodecId = static_cast<TORVMediaCodecType>(job.inputVideoCodecId);
    input.inputAudioCodecName = job.inputAudioCodecName;
    input.inputAudioBitrate = job.inputAudioBitrate;
    input.inputAudioCodecId = static_cast<TORVMediaCodecType>(job.inputAudioCodecId);
    input.extendedMode = job.ExtendedMode();
    // For video the builder needs the stream counts alone, to work out how often to list the
    // input; for audio it reads the entries themselves, so those lists are copied whole.
    input.inputVideoStreamCount = static_cast<int>(job.inputStreams.video.size());
    input.outputVideoStreamCount = static_cast<int>(job.outputStreams.video.size());
    input.inputAudioStreams = job.inputStreams.audio;
    input.outputAudioStreams = job.outputStreams.audio;
    // An empty path makes the builder take the audio from the source file.
    input.prePassWavPath = prePassWavPath;
    input.sameQuality = job.sameQuality;
    input.additionalCommandLine = job.additionalCommandLine;
    input.threadCount = static_cast<int>(threadCount);
    input.geometry = geometry;
    input.outputFileName = platform::Utf16ToWideLossy(job.outputFileName);
    input.metadata = ToolMetadata(job.tags);
    return input;
}

}  // namespace conversion
