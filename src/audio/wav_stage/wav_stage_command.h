// The converter tool's command that decodes the chosen audio of the input into a 44 100 Hz WAV
// file, the first stage of the MP3 road (and of the other roads that encode from a WAV file).
#pragma once

#include <string>
#include <vector>

namespace audio {

struct TWavStageSettings {
    std::wstring inputName;
    double startOffset = 0.0;       // always passed, also when 0
    double intervalDuration = 0.0;  // 0 or less: to the end of the input
    int mapStreamIndex = -1;        // the input stream to take; -1 leaves the choice to the tool
    int channels = 0;               // 0: the tool keeps the input's
    std::wstring wavPath;
};

struct TWavStageCommand {
    std::wstring classicText;  // the classic argument string
    std::vector<std::wstring> classicArgs;
    std::vector<std::wstring> currentArgs;
};

// The WAV file is always written at 44 100 Hz. The encoders after this stage take mono or stereo
// only, so the current dialect asks for at most two channels.
TWavStageCommand BuildWavStageCommand(const TWavStageSettings& settings);

}  // namespace audio
