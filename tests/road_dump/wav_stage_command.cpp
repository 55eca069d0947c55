#include "road_dump/wav_stage_command.h"

#include <algorithm>

#include "audio/ape_road/ape_road.h"
#include "audio/mp3/lame_command.h"
#include "platform/text.h"

namespace road_dump {

namespace {

constexpr std::int32_t kMostWavChannels = 2;

const TAudioStreamEntry* StreamOfIndex(const TConversionJob& job, std::int32_t index) {
    const auto found =
        std::find_if(job.inputStreams.audio.begin(), job.inputStreams.audio.end(),
                     [&](const TAudioStreamEntry& entry) { return entry.options.nIndex == index; });
    return found == job.inputStreams.audio.end() ? nullptr : &*found;
}

}  // namespace

audio::TWavFormat WavFormatOfRoad(TORVAudioFormatType audioFormat, int hostSampleRate,
                                  int inputBits) {
    if (audioFormat == ORV_AUDIO_FORMAT_MP3) return audio::Mp3WavFormat(hostSampleRate, inputBits);
    if (audioFormat == ORV_AUDIO_FORMAT_APE) return audio::ApeWavFormat(hostSampleRate, inputBits);
    return audio::TWavFormat{.sampleRate = hostSampleRate > 0 ? hostSampleRate : 0,
                             .bitsPerSample = 16};
}

TWavStageFacts SettleWavStage(TConversionJob job, const std::wstring& wavPath, bool streamed) {
    const bool extended = !job.outputStreams.audio.empty();
    if (extended) {
        const TORVAudioStreamOptions& audio = job.outputStreams.audio.front().options;
        job.audioFormat = audio.nFormatType;
        job.audioBitrate = audio.nBitRate;
        job.audioSampleRate = audio.nSampleRate;
        job.audioChannels = std::min(audio.nChannels, kMostWavChannels);
        job.inputAudioStreamIndex = audio.nIndex;
        if (const TAudioStreamEntry* input = StreamOfIndex(job, audio.nIndex))
            job.inputAudioChannels = input->options.nChannels;
    }

    audio::TWavStageSettings settings;
    settings.inputName = platform::Utf16ToWideLossy(job.inputFileName);
    settings.startOffset = job.startOffset;
    settings.intervalDuration = job.intervalDuration;
    if (extended && job.inputStreams.audio.size() > 1 && job.inputAudioStreamIndex != -1)
        settings.mapStreamIndex = job.inputAudioStreamIndex;
    settings.channels = job.audioChannels != 0 ? job.audioChannels : job.inputAudioChannels;
    settings.wavPath = wavPath;
    settings.toStandardOutput = streamed;
    std::int32_t codecId = job.inputAudioCodecId;
    std::int32_t sampleFormat = -1;
    if (const TAudioStreamEntry* taken = StreamOfIndex(job, job.inputAudioStreamIndex)) {
        codecId = taken->options.nNativeFormatType;
        sampleFormat = taken->options.nSampleFormat;
    }
    TWavStageFacts facts;
    facts.format = WavFormatOfRoad(job.audioFormat, job.audioSampleRate,
                                   audio::WavBitsForInput(codecId, sampleFormat));
    settings.sampleRate = facts.format.sampleRate;
    settings.bitsPerSample = facts.format.bitsPerSample;
    facts.command = audio::BuildWavStageCommand(settings);
    return facts;
}

}  // namespace road_dump
