#include "road_dump/process_command.h"

#include "conversion/command_line.h"
#include "conversion/converter_arguments.h"
#include "platform/text.h"
#include "road_dump/inputs.h"

namespace road_dump {

namespace {

constexpr std::int32_t kKeepAspectFlag = 0x40000000;
constexpr std::int32_t kWidthFlagsMask = 0x00FFFFFF;

unsigned ThreadCount() {
    const unsigned processors = kDumpProcessors;
    return processors > 1 && processors < 8 ? processors + 1 : processors;
}

std::optional<conversion::TPrePassCommand> PrePass(const TConversionJob& job) {
    const auto codec = static_cast<TORVMediaCodecType>(job.inputAudioCodecId);
    if (job.inputAudioStreamIndex == -1 || job.audioFormat == ORV_AUDIO_FORMAT_UNKNOWN ||
        !conversion::IsPrePassCodec(codec))
        return std::nullopt;
    return conversion::BuildPrePassCommand(
        platform::Utf16ToWideLossy(job.inputFileName), job.audioChannels, job.audioSampleRate,
        kPrePassWavFile, codec, {.startOffset = job.startOffset, .duration = job.intervalDuration});
}

// CProcessRoad::ApplyCurrentJobRules.
void ApplyCurrentJobRules(TProcessRoadFacts& facts) {
    TConversionJob& job = facts.job;
    const bool sizeLeftOpen = job.videoWidth == 0 && job.videoHeight == 0;
    if (sizeLeftOpen && job.inputVideoStreamIndex != -1)
        facts.device = conversion::DeviceProfile(job.videoFormat, job.inputVideoFrameRate);
    if (facts.device) {
        const conversion::TSizeRequest size =
            conversion::DeviceSize(*facts.device, job.inputVideoWidth, job.inputVideoHeight,
                                   job.inputVideoDARx, job.inputVideoDARy);
        job.videoWidth = size.width;
        job.videoHeight = size.height;
        job.videoFrameRate =
            conversion::DeviceFrameRate(*facts.device, job.videoFrameRate, job.inputVideoFrameRate);
    }
    const std::optional<conversion::TSize> encodable = conversion::NearestEncodableSize(
        job.videoFormat, job.inputVideoWidth, job.inputVideoHeight);
    if (encodable && sizeLeftOpen) {
        job.videoWidth = encodable->width;
        job.videoHeight = encodable->height;
    }
    if (job.audioSampleRate == 0)
        job.audioSampleRate = conversion::ContainerSampleRate(job.videoFormat, job.audioFormat,
                                                              job.inputAudioSampleRate);
}

}  // namespace

TProcessRoadFacts SettleProcessRoad(TConversionJob job, conversion::ToolDialect dialect) {
    TProcessRoadFacts facts;
    facts.job = std::move(job);
    TConversionJob& settled = facts.job;
    facts.threadCount = ThreadCount();
    facts.prePass = PrePass(settled);

    facts.keepAspect = (settled.videoWidth & kKeepAspectFlag) != 0;
    settled.videoWidth &= kWidthFlagsMask;
    const bool current = dialect == conversion::ToolDialect::Current;
    if (current) ApplyCurrentJobRules(facts);
    if (settled.videoWidth == 0) settled.videoWidth = settled.inputVideoWidth;
    if (settled.videoHeight == 0) settled.videoHeight = settled.inputVideoHeight;
    if (settled.videoWidth < 176 || settled.videoHeight < 144) facts.threadCount = 1;

    facts.geometry =
        conversion::ComputeGeometry(settled.videoFormat, settled.videoWidth, settled.videoHeight,
                                    settled.inputVideoDARx, settled.inputVideoDARy);
    settled.videoWidth = facts.geometry.width;
    settled.videoHeight = facts.geometry.height;
    if (settled.videoFrameRate == 0.0 && settled.inputVideoFrameRate > 30.0)
        settled.videoFrameRate = 30.0;

    conversion::TConversionCommandInput input = conversion::ConversionCommandInput(
        settled, facts.threadCount, facts.geometry, facts.prePass ? kPrePassWavFile : L"");
    input.outputFileName = kOutputFile;
    conversion::TConversionCommand command = conversion::BuildConversionCommand(input);
    if (current)
        conversion::ApplyCurrentVideoRules(
            command, {.frameRate = settled.videoFrameRate != 0.0 ? settled.videoFrameRate
                                                                 : settled.inputVideoFrameRate,
                      .bitrateInherited = settled.sameQuality || settled.videoBitrate == 0,
                      .device = facts.device ? &*facts.device : nullptr});
    settled.videoBitrate = command.outputVideoBitrate;
    facts.arguments = conversion::RenderArguments(command, dialect);
    return facts;
}

}  // namespace road_dump
