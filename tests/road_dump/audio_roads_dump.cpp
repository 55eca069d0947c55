// The encoder roads' section: for every input with audio and every settings variation, the MP3
// road's WAV stage and encoder commands and the APE road's start (its WAV stage when it has one).
#include "audio/ape_road/ape_rules.h"
#include "audio/mp3/lame_command.h"
#include "road_dump/facts_text.h"
#include "road_dump/road_jobs.h"
#include "road_dump/sections.h"
#include "road_dump/wav_stage_command.h"

namespace road_dump {

namespace {

void PrintWavStage(const std::string& context, const TConversionJob& job,
                   const std::string& wavPath, bool streamed) {
    const TWavStageFacts facts = SettleWavStage(job, wavPath, streamed);
    CLine(context)
        .Text("wav-format")
        .Add("sample-rate", facts.format.sampleRate)
        .Add("bits", facts.format.bitsPerSample)
        .Print();
    for (const conversion::ToolDialect dialect : kDialects)
        PrintCommand(context + " dialect=" + DialectName(dialect), "wav-stage", dialect,
                     facts.command);
}

// CMp3Road::SaveToMp3 and LaunchLame: a PCM WAV input goes to the encoder as it is, any other
// streams through the WAV stage.
void PrintMp3Road(const std::string& context, const TConversionJob& job) {
    const bool direct = audio::IsDirectEncoderInput(
        job.input.m_nOriginalAudioCodecId, job.input.m_bstrOriginalFileFormat.value_or(""));
    audio::TLameSettings settings;
    settings.bitrate = job.output.m_nOutputAudioBitrate;
    settings.sampleRate = job.output.m_nOutputAudioSampleRate;
    settings.channels = job.output.m_nOutputAudioChannels;
    settings.inputPath = direct ? job.inputFileName : std::string();
    settings.inputFromStream = !direct;
    settings.outputPath = kOutputFile;
    const audio::TLameCommand lame = audio::BuildLameCommand(settings, job.tags);
    CLine(context).Text("encoder").Add("direct", direct).Print();
    CLine(context).Text("lame").Text(ArgumentLine(lame.args)).Print();
    CLine(context).Text("lame-text").Text(Utf8(lame.text)).Print();
    if (!direct) PrintWavStage(context, job, std::string(), true);
}

const char* ApeInputName(audio::TApeInput input) {
    switch (input) {
        case audio::TApeInput::Wav:
            return "wav";
        case audio::TApeInput::Ape:
            return "ape";
        case audio::TApeInput::Other:
            break;
    }
    return "other";
}

// CApeRoad::SaveToApe: the compressor reads a PCM WAV or APE input itself; anything else is
// decoded into a WAV file first.
void PrintApeRoad(const std::string& context, const TConversionJob& job) {
    const audio::TApeInput input = audio::ClassifyApeInput(
        job.input.m_nOriginalAudioCodecId, job.input.m_bstrOriginalFileFormat.value_or(""),
        job.input.m_nOriginalAudioChannels, job.input.m_nOriginalAudioSampleRate,
        job.output.m_nOutputAudioSampleRate, job.output.m_nOutputAudioChannels);
    CLine(context)
        .Text("compressor")
        .Add("input", ApeInputName(input))
        .Add("level", audio::GetApeCompressionLevel(job.output.m_nOutputAudioBitrate))
        .Print();
    if (input == audio::TApeInput::Other) PrintWavStage(context, job, kTempWavFile, false);
}

void DumpEncoderRoad(const char* section, TORVAudioFormatType audio, TConversionRoad road,
                     void (*print)(const std::string&, const TConversionJob&)) {
    for (const TInputDescription& input : Inputs()) {
        if (input.audio.empty()) continue;
        for (const TSettingsVariation& settings : Settings()) {
            TConversionJob job;
            if (!MakeJob(input, settings, ORV_VIDEO_FORMAT_UNKNOWN, audio, &job)) continue;
            const TRoadJob roadJob = JobForRoad(road, std::move(job));
            const std::string context =
                JobContext(section, ORV_VIDEO_FORMAT_UNKNOWN, audio, input, settings);
            CLine(context).Text("road").Add("decoded-ape-input", roadJob.decodedApeInput).Print();
            print(context, roadJob.job);
        }
    }
}

}  // namespace

void DumpEncoderRoads() {
    DumpEncoderRoad("mp3", ORV_AUDIO_FORMAT_MP3, TConversionRoad::Mp3, PrintMp3Road);
    DumpEncoderRoad("ape", ORV_AUDIO_FORMAT_APE, TConversionRoad::Ape, PrintApeRoad);
}

}  // namespace road_dump
