// The WAV stage's command for a job, without a child process: the steps CWavStage::StartTool
// takes on the pure builders. A change to those steps in the stage is to be made here as well.
#pragma once

#include <string>

#include "audio/wav_stage/wav_format.h"
#include "audio/wav_stage/wav_stage_command.h"
#include "converter/conversion_road.h"

namespace road_dump {

struct TWavStageFacts {
    audio::TWavFormat format;
    audio::TWavStageCommand command;
};

// `wavPath` is the file the stage writes; `streamed`: it writes to its standard output instead.
TWavStageFacts SettleWavStage(TConversionJob job, const std::wstring& wavPath, bool streamed);

}  // namespace road_dump
