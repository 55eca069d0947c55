/*
 * Picks the job a road receives: the caller's own or, when the input is decoded first, one built
 * by audio::DecodedInputJob from a WAV description that DecodedInterval calculates without
 * decoding anything.
 */
#include "road_dump/road_jobs.h"

#include <cmath>
#include <cstdint>

#include "audio/ape_input/decoded_input_job.h"
#include "audio/ape_input/interval_wav.h"
#include "audio/ape_road/ape_rules.h"
#include "platform/text.h"
#include "road_dump/inputs.h"

namespace road_dump {

namespace {

// The decoder's report for the input's interval: 16-bit samples at the input's rate and channels.
audio::TIntervalWav DecodedInterval(const TConversionJob& job) {
    const auto rate = static_cast<std::uint32_t>(job.input.m_nOriginalAudioSampleRate);
    // Rounds down to whole blocks, so 2.5 s at 44100 Hz gives 110250; the start offset and
    // interval duration then select a range within that total.
    const auto total = static_cast<std::uint64_t>(std::floor(job.input.m_dDuration * rate));
    const audio::TBlockRange range = audio::IntervalBlocks(total, rate, job.output.m_dStartOffset,
                                                           job.output.m_dIntervalDuration);
    return {.bitsPerSample = 16,
            .channels = static_cast<std::uint16_t>(job.input.m_nOriginalAudioChannels),
            .sampleRate = rate,
            .blocks = range.count};
}

// MakeRoad's DecodesApeInputFirst.
bool DecodesApeInputFirst(TConversionRoad road, const TConversionJob& job) {
    if (road == TConversionRoad::Gpu || !audio::TakesDecodedApeInput(job)) return false;
    // On the Ape road an input classified as Ape keeps its own job; any other road that gets this
    // far has the input decoded first.
    return road != TConversionRoad::Ape ||
           audio::ClassifyApeInput(
               job.input.m_nOriginalAudioCodecId, job.input.m_bstrOriginalFileFormat.value_or(""),
               job.input.m_nOriginalAudioChannels, job.input.m_nOriginalAudioSampleRate,
               job.output.m_nOutputAudioSampleRate,
               job.output.m_nOutputAudioChannels) != audio::TApeInput::Ape;
}

}  // namespace

TRoadJob JobForRoad(TConversionRoad road, TConversionJob job) {
    if (!DecodesApeInputFirst(road, job)) return {std::move(job), false};
    // Worked out before the move below, since the job's fields can no longer be relied on
    // afterwards.
    const audio::TIntervalWav written = DecodedInterval(job);
    return {audio::DecodedInputJob(std::move(job), kDecodedApeWavFile, written), true};
}

}  // namespace road_dump
