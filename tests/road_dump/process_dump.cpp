// The process road's section: every video format x audio format x input x settings x dialect
// that the road takes without a GPU.
#include "conversion/geometry.h"
#include "road_dump/facts_text.h"
#include "road_dump/process_command.h"
#include "road_dump/road_jobs.h"
#include "road_dump/sections.h"

namespace road_dump {

namespace {

// Needed because the job passed to PrintProcessRoad still has the flag in its width; unmasked, 480
// with the flag would be tested as a width of over a billion.
constexpr std::int32_t kWidthFlagsMask = 0x00FFFFFF;

// Mixes two states of the job. The encodable fact is asked of the size as requested, zeros
// included, while the size, rates and bitrate printed after it come from the settled copy.
// SettleProcessRoad takes its job by value, so the caller's stays unchanged for the next dialect.
void PrintProcessRoad(const std::string& context, const TConversionJob& job, bool decoded,
                      conversion::ToolDialect dialect) {
    const TProcessRoadFacts facts = SettleProcessRoad(job, dialect);
    const std::string at = context + " dialect=" + DialectName(dialect);
    CLine settled(at);
    settled.Text("settled")
        .Add("decoded-ape-input", decoded)
        .Add("encodable",
             conversion::OutputSizeEncodable(job.output.m_nOutputVideoFormat,
                                             job.output.m_nOutputVideoWidth & kWidthFlagsMask,
                                             job.output.m_nOutputVideoHeight))
        .Add("keep-aspect", facts.keepAspect)
        .Add("size", std::to_string(facts.job.output.m_nOutputVideoWidth) + "x" +
                         std::to_string(facts.job.output.m_nOutputVideoHeight))
        .Add("fps", facts.job.output.m_dOutputVideoFrameRate)
        .Add("video-bitrate", facts.job.output.m_nOutputVideoBitrate)
        .Add("sample-rate", facts.job.output.m_nOutputAudioSampleRate)
        .Add("channels", facts.job.output.m_nOutputAudioChannels)
        .Add("threads", facts.threadCount);
    AddDevice(settled, facts.device);
    settled.Text("geometry");
    AddGeometry(settled, facts.geometry);
    settled.Print();
    for (const std::wstring& text : conversion::GeometryLogLines(facts.geometry))
        CLine(at).Text("geometry-log").Text(Utf8(text)).Print();
    // Printed just for jobs whose audio needs the extra command, so the number of lines per job
    // varies.
    if (facts.prePass) PrintCommand(at, "pre-pass", dialect, *facts.prePass);
    CLine(at).Text("args").Text(ArgumentLine(facts.arguments)).Print();
}

}  // namespace

// The loops span 25 x 20 x 8 x 5 = 20000 combinations, of which MakeJob refuses 8: the extended
// settings with both formats UNKNOWN, once per input. The nesting fixes the order of the output,
// so reordering the loops changes the dump.
void DumpProcessRoad() {
    for (const TORVVideoFormatType video : VideoFormats())
        for (const TORVAudioFormatType audio : AudioFormats())
            for (const TInputDescription& input : Inputs())
                for (const TSettingsVariation& settings : Settings()) {
                    // Declared inside the loop because it is moved from further down.
                    TConversionJob job;
                    if (!MakeJob(input, settings, video, audio, &job)) continue;
                    // Save chooses from the settings it has, after the per-stream requests.
                    const TConversionRoad road =
                        ChooseRoad(job.output.m_nOutputVideoFormat, job.output.m_nOutputAudioFormat,
                                   false, false);
                    if (road != TConversionRoad::Process) continue;
                    // The job must not be read after this move; the context below is built from
                    // the loop variables instead.
                    const TRoadJob roadJob = JobForRoad(road, std::move(job));
                    const std::string context =
                        JobContext("process", video, audio, input, settings);
                    // Both the context and the prepared job are shared by the dialects, so lines
                    // for the same job differ in their prefix by the dialect name alone.
                    for (const conversion::ToolDialect dialect : kDialects)
                        PrintProcessRoad(context, roadJob.job, roadJob.decodedApeInput, dialect);
                }
}

}  // namespace road_dump
