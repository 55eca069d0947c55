// The values a host's output settings may take: what the encoders and the converter tool can
// carry out. Save refuses anything outside them (setting_checks.h) before a road starts, since the
// tool would only fail later with a code that tells the host nothing. 0 keeps its meaning of "the
// input's" (or "none asked for") wherever it has one.
#pragma once

#include <cstdint>

namespace settings {

// The width's top byte carries flags: only the keep-aspect flag is one.
inline constexpr std::int32_t kKeepAspectFlag = 0x40000000;
inline constexpr std::int32_t kWidthSizeMask = 0x00FFFFFF;

// Picture sides: the geometry makes odd sides even by dropping a pixel, so 1 would become 0; 16384
// is H.264's widest (level 6.2) and the GPU transcoder's.
inline constexpr std::int32_t kLeastPictureSide = 2;
inline constexpr std::int32_t kMostPictureSide = 16384;

// Frames per second (a frame each 100 s to a frame each millisecond); 0 is the input's rate.
inline constexpr double kLeastFrameRate = 0.01;
inline constexpr double kMostFrameRate = 1000.0;

// Bits per second; 0 is the input's (video) or the encoder's default (audio). The APE road reads
// the audio bit rate as its compression level, 0 to 4, well inside.
inline constexpr std::int32_t kMostVideoBitrate = 1'000'000'000;
inline constexpr std::int32_t kMostAudioBitrate = 100'000'000;
// On the MP3 road -1 to -4 name the encoder's presets (audio/mp3/lame_command.h).
inline constexpr std::int32_t kLeastMp3Preset = -4;

// Samples per second as the converter tool's resampler takes them; 0 is the input's.
inline constexpr std::int32_t kMostSampleRate = 768'000;
// The resampler's most channels (the APE road takes up to 32); 0 is the input's.
inline constexpr std::int32_t kMostChannels = 64;

// The shortest interval, in seconds: the command line writes times with two decimals, so a
// shorter one would be written as 0.00 and convert nothing.
inline constexpr double kShortestInterval = 0.01;
// Slack for times that the host computed from the input's own figures (its end less one frame).
inline constexpr double kTimeSlack = 1e-6;

static_assert(kMostPictureSide <= kWidthSizeMask, "a side must fit below the width's flags");
static_assert((kKeepAspectFlag & kWidthSizeMask) == 0, "the flag lies above the size");

}  // namespace settings
