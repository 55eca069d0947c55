// The WAV stage's command for a job, without a child process: the steps CWavStage::StartTool
// takes on the pure builders. A change to those steps in the stage is to be made here as well.
#pragma once

#include <string>

#include "audio/wav_stage/wav_format.h"
#include "audio/wav_stage/wav_stage_command.h"
#include "road_seam/conversion_road.h"

namespace road_dump {

struct TWavStageFacts {
    audio::TWavFormat format;
    audio::TWavStageCommand command;
};

// What the WAV stage writes for the road of `audioFormat`: the MP3 and APE roads' own rules, and
// for any other format (no road of its own runs the stage) the host's rate at 16 bits.
audio::TWavFormat WavFormatOfRoad(TORVAudioFormatType audioFormat, int hostSampleRate,
                                  int inputBits);

// `wavPath` is the file the stage writes; `streamed`: it writes to its standard output instead.
TWavStageFacts SettleWavStage(TConversionJob job, const std::string& wavPath, bool streamed);

}  // namespace road_dump
