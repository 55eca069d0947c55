// Named presets over the catalogue: `muravel presets` lists them, `--preset NAME` applies one,
// and every option the user gives wins over the preset's.
#pragma once

#include <span>
#include <string>

#include "commands.h"

namespace muravel_cli {

struct TPreset {
    const char* name;
    const char* description;
    const char* video;  // a format name of `muravel formats`
    const char* audio;
    const char* size = "";  // "WxH"; with `fit`, the box the picture is fitted into
    bool fit = false;
    double fps = 0;
    int videoBitrate = 0;
    int audioBitrate = 0;  // bit/s; the MP3 encoder's presets and the APE levels have codes
    int sampleRate = 0;
    int channels = 0;
    const char* extension;  // of the outputs a batch names
};

std::span<const TPreset> Presets();
// The preset of that name (without regard to case), or null.
const TPreset* FindPreset(const std::string& name);

// The preset's settings where `options` leaves them open.
void ApplyPreset(const TPreset& preset, TConvertOptions& options);

// muravel presets: one line per preset.
int ListPresets();

}  // namespace muravel_cli
