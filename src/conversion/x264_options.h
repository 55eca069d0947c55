// The libx264 encoder settings of the H.264 formats, written in the classic dialect's options,
// and their translation for the current tool.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "formats/output_formats.h"

namespace conversion {

// The settings are named in the table of output formats, whose rows choose them.
using ::EX264Preset;

// The classic piece, beginning with " -vcodec libx264".
std::wstring_view ClassicX264Piece(EX264Preset preset);

// The same settings for the current tool: "-c:v libx264", "-profile:v", "-level" (as "3.1"),
// "-pix_fmt", and "-x264-params" with the encoder's own names for the rest, in the classic
// order. The settings without a counterpart in the current encoder are dropped (see
// TranslateClassicX264Options).
std::vector<std::wstring> CurrentX264Arguments(EX264Preset preset);

// The same, declaring `level` (times ten, 3.1 is 31) in place of the preset's own; 0 keeps it.
std::vector<std::wstring> CurrentX264Arguments(EX264Preset preset, int level);

// The level a preset names (times ten) and whether it encodes with the High profile's tools (the
// High presets, and Flash video's, which names no profile and switches on the 8x8 transform).
int X264PresetLevel(EX264Preset preset);
bool X264PresetIsHigh(EX264Preset preset);

// A device's presets (PSP) keep their level: the device decodes no higher one.
bool X264PresetIsDevice(EX264Preset preset);

// The translation behind CurrentX264Arguments for any classic libx264 option list ("-refs 2
// -me_method umh ..."): -vcodec, -vprofile, -level and -pix_fmt become tool options; -flags2
// (+/-bpyramid, wpred, mixed_refs, dct8x8), -me_method, -partitions, -refs, -bf, -directpred,
// -me_range, -trellis, -subq, -coder, -qmin, -qmax, -keyint_min, -qcomp and -qdiff become
// x264 parameters; -brd_scale, which the encoder never read, is dropped. An option outside this
// list is kept as it stands. Settings that the -vprofile rules out (8x8 transform for main; also
// CABAC, B-frames, weighted B-prediction and B-pyramid for baseline) are left out: the classic
// tool let the profile win, the current one would let the parameters win and raise the profile.
std::vector<std::wstring> TranslateClassicX264Options(std::wstring_view classicOptions);

}  // namespace conversion
