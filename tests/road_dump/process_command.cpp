/*
 * Settles a job in steps and renders the tool's argument list from the result. SettleProcessRoad
 * plans the pre-pass, separates the width flag, applies the current dialect's rules, fills in open
 * sizes, computes the geometry and then builds the command. Each step works on values that earlier
 * ones wrote into the same job, so moving one can change the arguments.
 */
#include "road_dump/process_command.h"

#include "conversion/command_line.h"
#include "conversion/converter_arguments.h"
#include "road_dump/inputs.h"

namespace road_dump {

namespace {

constexpr std::int32_t kKeepAspectFlag = 0x40000000;
// Drops the top eight bits, where the flag sits: 0x400001E0 becomes 480.
constexpr std::int32_t kWidthFlagsMask = 0x00FFFFFF;

// Two to seven processors get one thread extra, other counts are taken as they are. The dump's 4
// processors therefore give 5 threads.
unsigned ThreadCount() {
    const unsigned processors = kDumpProcessors;
    return processors > 1 && processors < 8 ? processors + 1 : processors;
}

// Gives nothing when there is no audio to read or write, or the codec needs no pre-pass. It is
// called before the current rules run, so it sees the sample rate as requested, possibly still 0.
std::optional<conversion::TPrePassCommand> PrePass(const TConversionJob& job) {
    const auto codec = static_cast<TORVMediaCodecType>(job.input.m_nOriginalAudioCodecId);
    if (job.input.m_nInputAudioStreamIndex == -1 ||
        job.output.m_nOutputAudioFormat == ORV_AUDIO_FORMAT_UNKNOWN ||
        !conversion::IsPrePassCodec(codec))
        return std::nullopt;
    return conversion::BuildPrePassCommand(
        job.inputFileName, job.output.m_nOutputAudioChannels, job.output.m_nOutputAudioSampleRate,
        kPrePassWavFile, codec,
        {.startOffset = job.output.m_dStartOffset, .duration = job.output.m_dIntervalDuration});
}

// CProcessRoad::ApplyCurrentJobRules.
void ApplyCurrentJobRules(TProcessRoadFacts& facts) {
    TConversionJob& job = facts.job;
    // Remembered before the device profile writes a size, because the encodable step below asks
    // whether the caller left it open. One given dimension is enough to count as not open.
    const bool sizeLeftOpen =
        job.output.m_nOutputVideoWidth == 0 && job.output.m_nOutputVideoHeight == 0;
    if (sizeLeftOpen && job.input.m_nInputVideoStreamIndex != -1)
        facts.device = conversion::DeviceProfile(job.output.m_nOutputVideoFormat,
                                                 job.input.m_dOriginalVideoFrameRate);
    if (facts.device) {
        const conversion::TSizeRequest size = conversion::DeviceSize(
            *facts.device, job.input.m_nOriginalVideoWidth, job.input.m_nOriginalVideoHeight,
            job.input.m_nOriginalVideoDARx, job.input.m_nOriginalVideoDARy);
        job.output.m_nOutputVideoWidth = size.width;
        job.output.m_nOutputVideoHeight = size.height;
        job.output.m_dOutputVideoFrameRate = conversion::DeviceFrameRate(
            *facts.device, job.output.m_dOutputVideoFrameRate, job.input.m_dOriginalVideoFrameRate);
    }
    const std::optional<conversion::TSize> encodable = conversion::NearestEncodableSize(
        job.output.m_nOutputVideoFormat, job.input.m_nOriginalVideoWidth,
        job.input.m_nOriginalVideoHeight);
    // When there is also a device profile, this replaces the size it has just set.
    if (encodable && sizeLeftOpen) {
        job.output.m_nOutputVideoWidth = encodable->width;
        job.output.m_nOutputVideoHeight = encodable->height;
    }
    if (job.output.m_nOutputAudioSampleRate == 0)
        job.output.m_nOutputAudioSampleRate = conversion::ContainerSampleRate(
            job.output.m_nOutputVideoFormat, job.output.m_nOutputAudioFormat,
            job.input.m_nOriginalAudioSampleRate);
}

}  // namespace

TProcessRoadFacts SettleProcessRoad(TConversionJob job, conversion::ToolDialect dialect) {
    TProcessRoadFacts facts;
    facts.job = std::move(job);
    TConversionJob& settled = facts.job;
    facts.threadCount = ThreadCount();
    facts.prePass = PrePass(settled);

    // The flag has to be read before the next line masks it away.
    facts.keepAspect = (settled.output.m_nOutputVideoWidth & kKeepAspectFlag) != 0;
    settled.output.m_nOutputVideoWidth &= kWidthFlagsMask;
    const bool current = dialect == conversion::ToolDialect::Current;
    // Must come before the source size is filled in, since these rules recognise an open size by
    // its zeros.
    if (current) ApplyCurrentJobRules(facts);
    // Each dimension falls back on its own: a width of 640 with height 0 keeps 640 and takes the
    // source's height.
    if (settled.output.m_nOutputVideoWidth == 0)
        settled.output.m_nOutputVideoWidth = settled.input.m_nOriginalVideoWidth;
    if (settled.output.m_nOutputVideoHeight == 0)
        settled.output.m_nOutputVideoHeight = settled.input.m_nOriginalVideoHeight;
    // One small dimension is enough: 160x144 runs with 1 thread, 176x144 keeps 5.
    if (settled.output.m_nOutputVideoWidth < 176 || settled.output.m_nOutputVideoHeight < 144)
        facts.threadCount = 1;

    facts.geometry = conversion::ComputeGeometry(
        settled.output.m_nOutputVideoFormat, settled.output.m_nOutputVideoWidth,
        settled.output.m_nOutputVideoHeight, settled.input.m_nOriginalVideoDARx,
        settled.input.m_nOriginalVideoDARy);
    settled.output.m_nOutputVideoWidth = facts.geometry.width;
    settled.output.m_nOutputVideoHeight = facts.geometry.height;
    // Limits just a rate left open: a 59.94 source becomes 30, a 25 source leaves it at 0, and a
    // requested 60 would stay.
    if (settled.output.m_dOutputVideoFrameRate == 0.0 &&
        settled.input.m_dOriginalVideoFrameRate > 30.0)
        settled.output.m_dOutputVideoFrameRate = 30.0;

    conversion::TConversionCommandInput input = conversion::ConversionCommandInput(
        settled, facts.threadCount, facts.geometry, facts.prePass ? kPrePassWavFile : "");
    input.outputFileName = kOutputFile;
    conversion::TConversionCommand command = conversion::BuildConversionCommand(input);
    if (current)
        conversion::ApplyCurrentVideoRules(
            command,
            {.frameRate = settled.output.m_dOutputVideoFrameRate != 0.0
                              ? settled.output.m_dOutputVideoFrameRate
                              : settled.input.m_dOriginalVideoFrameRate,
             .bitrateInherited = settled.sameQuality || settled.output.m_nOutputVideoBitrate == 0,
             .device = facts.device ? &*facts.device : nullptr});
    // Copied back after the video rules had their chance to change the command, so the job reports
    // the bitrate the arguments are built from.
    settled.output.m_nOutputVideoBitrate = command.outputVideoBitrate;
    // CProcessRoad::PrepareCurrentTags.
    if (current && conversion::NeedsMetadataFile(command.metadata))
        command.metadataFile = kMetadataFile;
    facts.arguments = conversion::RenderArguments(command, dialect);
    return facts;
}

}  // namespace road_dump
