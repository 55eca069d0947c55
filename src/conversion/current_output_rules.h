// Choices the current dialect makes where a format's own settings would give a wrong file or none
// with today's tool (docs/ffmpeg-dialects.md): the H.264 level that admits the output, a floor
// under an inherited video bit rate, and a sample rate the container takes. The classic dialect
// writes the formats' settings as they stand.
#pragma once

#include <optional>

#include "conversion/command_line.h"
#include "formats/output_formats.h"
#include "muravel/enums.h"

namespace conversion {

// Below this an input's own video bit rate (a slide show of a few hundred bit/s) is no rate to
// encode at: libx264 refuses it and the other encoders make a smear.
inline constexpr int kInheritedBitrateFloor = 100000;

// The device formats' profiles are a column of their rows (formats/output_formats.h).
using ::TDeviceProfile;

// The profile of a device format (PSP, Nintendo DS, Wii, DVD); none for other formats. A device of
// two TV norms (DVD) is PAL for an input at 25 or 50 frames per second or of unknown rate,
// otherwise NTSC.
std::optional<TDeviceProfile> DeviceProfile(TORVVideoFormatType format, double inputFrameRate);

struct TSizeRequest {
    int width;
    int height;
};
// The output size a device profile gives an input of `inputWidth` x `inputHeight` displayed at
// darX:darY (0:0 when unknown: the coded shape).
TSizeRequest DeviceSize(const TDeviceProfile& device, int inputWidth, int inputHeight, int darX,
                        int darY);

// The output frame rate under a device profile: `asked` (0: the input's) within the device's.
double DeviceFrameRate(const TDeviceProfile& device, double asked, double inputFrameRate);

struct TVideoFacts {
    double frameRate = 0.0;                  // the output's frame rate; 0: unknown
    bool bitrateInherited = false;           // the bit rate is the input's, not the host's
    const TDeviceProfile* device = nullptr;  // set: the output is made for this device
};

// Raises a libx264 encode's declared level to one that admits its frame, frame rate and bit rate
// (device presets keep theirs), an inherited bit rate below the floor to the floor, and keeps the
// bit rate of a device's output within the device's (each also as the container's rate limit and
// as outputVideoBitrate).
void ApplyCurrentVideoRules(TConversionCommand& command, const TVideoFacts& facts);

// The sample rate an output must take when the host left it at 0, or 0 when any rate will do: the
// video format's sampleRates column for an encoded audio format, none for the input's audio (SWF,
// and FLV with MP3, take 44100, 22050 or 11025 Hz only, the highest at or below the input's, 44100
// for an unknown input rate; a DVD takes 48000 Hz).
int ContainerSampleRate(TORVVideoFormatType video, TORVAudioFormatType audio, int inputRate);

}  // namespace conversion
