// When an APE input is decoded by our own decoder, and the job the next road gets for the WAV
// file that decode writes.
#pragma once

#include <filesystem>

#include "audio/ape_input/interval_wav.h"
#include "road_seam/conversion_road.h"

namespace audio {

// True when the job converts the audio of an APE input and no video: then the road takes the
// input's PCM from our decoder, never from the media library's.
bool TakesDecodedApeInput(const TConversionJob& job);

// The job for the road that converts `wav`, the decoded interval of the job's input: a PCM WAV
// input of one audio stream, holding the interval alone (so the interval is the whole of it).
TConversionJob DecodedInputJob(TConversionJob job, const std::filesystem::path& wav,
                               const TIntervalWav& written);

}  // namespace audio
