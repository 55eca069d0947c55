/*
 * Derives the WAV format and the command line of the WAV stage from a conversion job, running
 * nothing. SettleWavStage first folds the first output audio stream, if there is one, into the
 * job's plain fields, so the later steps read a single set of values. It then fills the builder's
 * settings, gets the format from WavFormatOfRoad and passes both to audio::BuildWavStageCommand.
 */
#include "road_dump/wav_stage_command.h"

#include <algorithm>

#include "audio/ape_road/ape_road.h"
#include "audio/mp3/lame_command.h"

namespace road_dump {

namespace {

constexpr std::int32_t kMostWavChannels = 2;

// The pointer refers into the job's own stream list, so it holds only while that list is
// unchanged; null when no entry has the index.
const TAudioStreamEntry* StreamOfIndex(const TConversionJob& job, std::int32_t index) {
    const auto found =
        std::find_if(job.input.m_inputStreams.audio.begin(), job.input.m_inputStreams.audio.end(),
                     [&](const TAudioStreamEntry& entry) { return entry.options.nIndex == index; });
    return found == job.input.m_inputStreams.audio.end() ? nullptr : &*found;
}

}  // namespace

audio::TWavFormat WavFormatOfRoad(TORVAudioFormatType audioFormat, int hostSampleRate,
                                  int inputBits) {
    if (audioFormat == ORV_AUDIO_FORMAT_MP3) return audio::Mp3WavFormat(hostSampleRate, inputBits);
    if (audioFormat == ORV_AUDIO_FORMAT_APE) return audio::ApeWavFormat(hostSampleRate, inputBits);
    return audio::TWavFormat{.sampleRate = hostSampleRate > 0 ? hostSampleRate : 0,
                             .bitsPerSample = 16};
}

TWavStageFacts SettleWavStage(TConversionJob job, const std::string& wavPath, bool streamed) {
    const bool extended = !job.outputStreams.audio.empty();
    if (extended) {
        const TORVAudioStreamOptions& audio = job.outputStreams.audio.front().options;
        job.output.m_nOutputAudioFormat = audio.nFormatType;
        job.output.m_nOutputAudioBitrate = audio.nBitRate;
        job.output.m_nOutputAudioSampleRate = audio.nSampleRate;
        // Six channels become 2, while 0 stays 0 and falls through to the input's channel count
        // further down.
        job.output.m_nOutputAudioChannels = std::min(audio.nChannels, kMostWavChannels);
        job.input.m_nInputAudioStreamIndex = audio.nIndex;
        if (const TAudioStreamEntry* input = StreamOfIndex(job, audio.nIndex))
            job.input.m_nOriginalAudioChannels = input->options.nChannels;
    }

    audio::TWavStageSettings settings;
    settings.inputName = job.inputFileName;
    settings.startOffset = job.output.m_dStartOffset;
    settings.intervalDuration = job.output.m_dIntervalDuration;
    // A stream is mapped explicitly only when the choice came from an output stream record, the
    // input has several audio streams, and the index is not -1.
    if (extended && job.input.m_inputStreams.audio.size() > 1 &&
        job.input.m_nInputAudioStreamIndex != -1)
        settings.mapStreamIndex = job.input.m_nInputAudioStreamIndex;
    settings.channels = job.output.m_nOutputAudioChannels != 0 ? job.output.m_nOutputAudioChannels
                                                               : job.input.m_nOriginalAudioChannels;
    settings.wavPath = wavPath;
    settings.toStandardOutput = streamed;
    // The job's codec and a sample format of -1 stand unless the chosen input stream has a record,
    // whose own values then decide the bit depth.
    std::int32_t codecId = job.input.m_nOriginalAudioCodecId;
    std::int32_t sampleFormat = -1;
    if (const TAudioStreamEntry* taken = StreamOfIndex(job, job.input.m_nInputAudioStreamIndex)) {
        codecId = taken->options.nNativeFormatType;
        sampleFormat = taken->options.nSampleFormat;
    }
    TWavStageFacts facts;
    facts.format =
        WavFormatOfRoad(job.output.m_nOutputAudioFormat, job.output.m_nOutputAudioSampleRate,
                        audio::WavBitsForInput(codecId, sampleFormat));
    // Taken from the settled format, not the job, so the command and the reported format agree.
    settings.sampleRate = facts.format.sampleRate;
    settings.bitsPerSample = facts.format.bitsPerSample;
    facts.command = audio::BuildWavStageCommand(settings);
    return facts;
}

}  // namespace road_dump
