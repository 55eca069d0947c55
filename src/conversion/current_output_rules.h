// Choices the current dialect makes where a format's own settings would give a wrong file or none
// with today's tool (docs/ffmpeg-dialects.md): the H.264 level that admits the output, a floor
// under an inherited video bit rate, and a sample rate the container takes. The classic dialect
// writes the formats' settings as they stand.
#pragma once

#include <optional>

#include "conversion/command_line.h"
#include "muravel/enums.h"

namespace conversion {

// Below this an input's own video bit rate (a slide show of a few hundred bit/s) is no rate to
// encode at: libx264 refuses it and the other encoders make a smear.
inline constexpr int kInheritedBitrateFloor = 100000;

// What the player of a device format accepts. A host that leaves the output size at 0 asks for a
// file the device plays: the size, frame rate and video bit rate are then the device's.
struct TDeviceProfile {
    int width = 0;  // the device's frame
    int height = 0;
    // The picture keeps its shape within the frame, no larger than the input (the format announces
    // no aspect ratio); otherwise the output takes the frame whole and the format's aspect rule
    // tells players the shape.
    bool fitInside = false;
    double frameRate = 0.0;  // the highest rate the device plays; the only one, when `fixedRate`
    bool fixedRate = false;
    int maxBitrate = 0;  // the highest video bit rate, bit/s; 0: no limit
    // The video bit rate when the input's would be inherited (at most maxBitrate); 0: maxBitrate.
    int inheritedBitrate = 0;
    // Non-zero: the peak rate and decoder buffer (bits) the stream is encoded to.
    int peakBitrate = 0;
    int bufferBits = 0;
};

// The profile of a device format (PSP, Nintendo DS, Wii, DVD); none for other formats. A DVD is
// PAL (720x576 at 25) for an input at 25 or 50 frames per second or of unknown rate, otherwise
// NTSC (720x480 at 30000/1001).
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

// The sample rate an output must take when the host left it at 0, or 0 when any rate will do: SWF,
// and FLV with MP3, take 44100, 22050 or 11025 Hz only (the highest at or below the input's; 44100
// for an unknown input rate); a DVD takes 48000 Hz.
int ContainerSampleRate(TORVVideoFormatType video, TORVAudioFormatType audio, int inputRate);

}  // namespace conversion
