// The GPU road's section: for every format the road writes, the library's settings words for each
// input and settings variation, and the mux command for each audio format in both dialects.
#include "conversion/current_output_rules.h"
#include "converter/road_choice.h"
#include "gpu/gpu_mux_command.h"
#include "gpu/gpu_settings.h"
#include "road_dump/facts_text.h"
#include "road_dump/sections.h"

namespace road_dump {

namespace {

// Defaults of the library's record that no word of ours can be mistaken for.
TCUDASettings LibraryDefaults() {
    // A word that WriteGpuSettings leaves alone keeps 100 plus its index, so an untouched word 9
    // prints as 109.
    TCUDASettings settings{};
    for (std::size_t i = 0; i < TCUDASettings::kWordCount; ++i)
        settings.words[i] = static_cast<std::int32_t>(100 + i);
    return settings;
}

// The picture is settled first because the settings are written from it. The record starts from
// the defaults for each job, so words set for one job cannot carry over into the next.
void PrintSettingsWords(const std::string& context, const TConversionJob& job) {
    const conversion::TGpuPicture picture = conversion::SettleGpuPicture(job);
    TCUDASettings settings = LibraryDefaults();
    conversion::WriteGpuSettings(job, picture, settings);
    CLine line(context);
    line.Text("picture")
        .Add("size", std::to_string(picture.width) + "x" + std::to_string(picture.height))
        .Add("fps", picture.frameRate)
        .Add("bitrate", picture.bitrate)
        .Text("words");
    // The words have no names on the line; their position after "words" is their index in the
    // record.
    for (const std::int32_t word : settings.words) line.Text(std::to_string(word));
    line.Print();
}

// CGpuRoad::SaveWithCUDA's mux input, with the dump's names for the library's file and the
// staged output.
void PrintMuxCommand(const std::string& context, const TConversionJob& job,
                     conversion::ToolDialect dialect) {
    // Built anew for each dialect, because the sample rate set below can differ between the two.
    conversion::TGpuMuxInput mux;
    mux.gpuVideoFile = kGpuVideoFile;
    mux.inputFileName = job.inputFileName;
    mux.outputFileName = kOutputFile;
    mux.videoFormat = job.output.m_nOutputVideoFormat;
    mux.inputAudioStreamIndex = job.input.m_nInputAudioStreamIndex;
    mux.inputAudioCodecName = job.input.m_bstrOriginalAudioCodec.value_or("");
    mux.inputAudioBitrate = job.input.m_nOriginalAudioBitrate;
    mux.inputAudioCodecId = job.input.m_nOriginalAudioCodecId;
    mux.audioFormat = job.output.m_nOutputAudioFormat;
    mux.audioBitrate = job.output.m_nOutputAudioBitrate;
    mux.audioSampleRate = job.output.m_nOutputAudioSampleRate;
    mux.audioChannels = job.output.m_nOutputAudioChannels;
    const bool current = dialect == conversion::ToolDialect::Current;
    // A job without an output rate keeps 0 in the classic dialect, while the current one takes the
    // container's rate for the input's rate. With an output rate of 0 and an input of 44100,
    // ContainerSampleRate is asked about 44100; an output rate other than 0 is kept in both
    // dialects.
    if (current && mux.audioSampleRate == 0)
        mux.audioSampleRate = conversion::ContainerSampleRate(job.output.m_nOutputVideoFormat,
                                                              job.output.m_nOutputAudioFormat,
                                                              job.input.m_nOriginalAudioSampleRate);
    PrintCommand(context + " dialect=" + DialectName(dialect), "mux", dialect,
                 conversion::BuildGpuMuxCommand(mux));
}

// For each input and settings variation, prints the settings words once and then the mux commands
// per audio format. The words are taken from a job with AAC audio.
void DumpGpuFormat(TORVVideoFormatType video) {
    for (const TInputDescription& input : Inputs())
        for (const TSettingsVariation& settings : Settings()) {
            TConversionJob job;
            // A combination that MakeJob turns down with AAC is skipped whole, so its mux commands
            // for the other audio formats are not printed either.
            if (!MakeJob(input, settings, video, ORV_AUDIO_FORMAT_AAC, &job)) continue;
            PrintSettingsWords(
                JobContext("gpu-words", video, job.output.m_nOutputAudioFormat, input, settings),
                job);
            for (const TORVAudioFormatType audio : AudioFormats()) {
                // Fills the same job object again for each audio format, so the settings words
                // have to be printed before this loop.
                if (!MakeJob(input, settings, video, audio, &job)) continue;
                // Pairs that take another road even with the GPU allowed and usable get no mux
                // lines. The test uses the formats held by the job, while the context names those
                // of the loops.
                if (ChooseRoad(job.output.m_nOutputVideoFormat, job.output.m_nOutputAudioFormat,
                               true, true) != TConversionRoad::Gpu)
                    continue;
                const std::string context = JobContext("gpu-mux", video, audio, input, settings);
                for (const conversion::ToolDialect dialect : kDialects)
                    PrintMuxCommand(context, job, dialect);
            }
        }
}

}  // namespace

// Selects the video formats by asking for the road with AAC audio. Both GPU flags are passed as
// true, so the selection does not depend on the machine running the dump.
void DumpGpuRoad() {
    for (const TORVVideoFormatType video : VideoFormats())
        if (ChooseRoad(video, ORV_AUDIO_FORMAT_AAC, true, true) == TConversionRoad::Gpu)
            DumpGpuFormat(video);
}

}  // namespace road_dump
