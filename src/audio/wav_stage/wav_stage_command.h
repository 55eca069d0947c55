// The converter tool's command that decodes the chosen audio of the input into a WAV file, the
// first stage of the MP3 road (and of the other roads that encode from a WAV file).
#pragma once

#include <string>
#include <vector>

namespace audio {

// The names are UTF-8, as the job holds them.
struct TWavStageSettings {
    std::string inputName;
    double startOffset = 0.0;       // always passed, also when 0
    double intervalDuration = 0.0;  // 0 or less: to the end of the input
    int mapStreamIndex = -1;        // the input stream to take; -1 leaves the choice to the tool
    int channels = 0;               // 0: the tool keeps the input's
    std::string wavPath;
    // Current dialect only: 0 keeps the input's rate; 8 or 24 bits ask for that sample format,
    // any other value writes the tool's default of 16 bits.
    int sampleRate = 0;
    int bitsPerSample = 16;
    // The WAV goes to the tool's standard output ("pipe:1", `wavPath` unused), for an encoder
    // that reads it from there as it comes.
    bool toStandardOutput = false;
};

struct TWavStageCommand {
    std::wstring classicText;  // the classic argument string
    std::vector<std::wstring> classicArgs;
    std::vector<std::wstring> currentArgs;
};

// The classic dialect always writes 44 100 Hz and 16 bits. The current dialect keeps the input's
// rate unless one is asked for, writes the depth asked for, and at most two channels (the
// encoders after this stage take mono or stereo only).
TWavStageCommand BuildWavStageCommand(const TWavStageSettings& settings);

}  // namespace audio
