// Choices the current dialect makes where a format's own settings would give a wrong file or none
// with today's tool (docs/ffmpeg-dialects.md): the H.264 level that admits the output, a floor
// under an inherited video bit rate, and a sample rate the container takes. The classic dialect
// writes the formats' settings as they stand.
#pragma once

#include "conversion/command_line.h"
#include "muravel/enums.h"

namespace conversion {

// Below this an input's own video bit rate (a slide show of a few hundred bit/s) is no rate to
// encode at: libx264 refuses it and the other encoders make a smear.
inline constexpr int kInheritedBitrateFloor = 100000;

struct TVideoFacts {
    double frameRate = 0.0;         // the output's frame rate; 0: unknown
    bool bitrateInherited = false;  // the bit rate is the input's, not the host's
};

// Raises a libx264 encode's declared level to one that admits its frame, frame rate and bit rate
// (device presets keep theirs), and an inherited bit rate below the floor to the floor (also as
// the container's rate limit and as outputVideoBitrate).
void ApplyCurrentVideoRules(TConversionCommand& command, const TVideoFacts& facts);

// The sample rate an output must take when the host left it at 0, or 0 when any rate will do: SWF,
// and FLV with MP3, take 44100, 22050 or 11025 Hz only (the highest at or below the input's; 44100
// for an unknown input rate).
int ContainerSampleRate(TORVVideoFormatType video, TORVAudioFormatType audio, int inputRate);

}  // namespace conversion
