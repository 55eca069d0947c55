/*
 * Turns the output formats into a kind of road, and the kind into a road object that has not been
 * started. Audio alone goes by its format's row, video by whether the GPU may be used, and what is
 * left falls to the process road. For some APE inputs MakeRoad first returns a decoding road,
 * which gets a factory that calls MakeRoad again for the road behind it.
 */
#include "converter/road_choice.h"

#include "audio/ape_input/decoded_ape_input_road.h"
#include "audio/ape_input/decoded_input_job.h"
#include "audio/ape_road/ape_road.h"
#include "audio/ape_road/ape_rules.h"
#include "audio/mp3/mp3_road.h"
#include "conversion/process_road.h"
#include "formats/output_formats.h"
#include "gpu/gpu_road.h"
#include "platform/text.h"

TConversionRoad ChooseRoad(TORVVideoFormatType videoFormat, TORVAudioFormatType audioFormat,
                           bool gpuAllowed, bool gpuUsable) {
    if (videoFormat == ORV_VIDEO_FORMAT_UNKNOWN) {
        switch (AudioFormatRow(audioFormat).audioOnlyRoad) {
            case EAudioOnlyRoad::kApeCompressor:
                return TConversionRoad::Ape;
            case EAudioOnlyRoad::kMp3Encoder:
                return TConversionRoad::Mp3;
            case EAudioOnlyRoad::kConverterTool:
                break;
        }
    }
    // An audio row of kConverterTool breaks out of the switch and comes through here as well.
    if (gpuAllowed && gpuUsable && IsGpuCapableFormat(videoFormat)) return TConversionRoad::Gpu;
    return TConversionRoad::Process;
}

namespace {

// An APE input's PCM comes from our decoder, except where the APE road recompresses it as it is.
bool DecodesApeInputFirst(TConversionRoad road, const TConversionJob& job) {
    if (road == TConversionRoad::Gpu || !audio::TakesDecodedApeInput(job)) return false;
    return road != TConversionRoad::Ape ||
           audio::ClassifyApeInput(
               job.input.m_nOriginalAudioCodecId, job.input.m_bstrOriginalFileFormat.value_or(""),
               job.input.m_nOriginalAudioChannels, job.input.m_nOriginalAudioSampleRate,
               job.output.m_nOutputAudioSampleRate,
               job.output.m_nOutputAudioChannels) != audio::TApeInput::Ape;
}

}  // namespace

std::unique_ptr<IConversionRoad> MakeRoad(TConversionRoad road, TConversionJob job,
                                          TRoadContext context, const TGpuRoadContext& gpu) {
    // The nested call tests the decoded job again, so that job must no longer count as an APE
    // input to decode, or the roads would wrap each other without end. The kind and the context
    // are captured by value because the factory may run after this call has returned.
    if (DecodesApeInputFirst(road, job))
        return std::make_unique<CDecodedApeInputRoad>(
            std::move(job), context, [road, context](TConversionJob decoded) {
                // The GPU road reads an APE input as it is: the road here is never the GPU's.
                return MakeRoad(road, std::move(decoded), context, TGpuRoadContext{});
            });
    // Process shares the final return, which a value outside the enumeration would reach too.
    switch (road) {
        case TConversionRoad::Ape:
            return std::make_unique<CApeRoad>(std::move(job), context);
        case TConversionRoad::Mp3:
            return std::make_unique<CMp3Road>(std::move(job), context);
        case TConversionRoad::Gpu:
            return std::make_unique<CGpuRoad>(std::move(job), context, gpu);
        case TConversionRoad::Process:
            break;
    }
    return std::make_unique<CProcessRoad>(std::move(job), context);
}
