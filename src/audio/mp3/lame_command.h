// The MP3 encoder's ("lame") command line, and which inputs it takes as they are.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "audio/wav_stage/wav_format.h"
#include "road_seam/input_tags.h"

namespace audio {

// The FFmpeg codec identifiers from signed 16-bit little-endian PCM (0x10000) to 64-bit
// little-endian float PCM (0x10017).
bool IsPcmCodec(int codecId);

// A WAV file with PCM audio goes to the encoder without the WAV stage; `formatName` is the
// container's short name as the media libraries give it.
bool IsDirectEncoderInput(int codecId, std::string_view formatName);

// The encoder's preset for a negative bit rate: -1 "--preset standard", -2 "--preset extreme",
// -3 "--preset insane", -4 "--r3mix"; empty for any other value.
std::wstring_view GetLamePresetArg(int bitrate);

// The encoder's output rate nearest to `rate` (8000 to 48000 Hz, the MPEG-1, 2 and 2.5 rates), so
// that a host's rate the encoder cannot write is settled before it runs; 0 (the encoder's choice)
// stays 0.
int NearestLameSampleRate(int rate);

// What the WAV stage writes for the encoder: the host's rate made one the encoder writes, 16 bits
// whatever the input holds (the encoder is lossy anyway).
TWavFormat Mp3WavFormat(int hostSampleRate, int inputBits);

struct TLameSettings {
    int bitrate = 0;     // bits per second; negative: a preset code
    int sampleRate = 0;  // Hz
    int channels =
        0;  // 1: down-mixed to mono ("-a"), 2: stereo ("-m s"), else the encoder's choice
    // The names, UTF-8.
    std::string inputPath;
    std::string outputPath;
    // The input is a WAV stream on standard input ("-", `inputPath` unused) whose header cannot
    // tell its length: "--ignorelength" reads it to its end, where the header's placeholder
    // length would cut it after 4 GiB and give the tag a length of 49 days.
    bool inputFromStream = false;
};

struct TLameCommand {
    std::wstring text;               // the argument string
    std::vector<std::wstring> args;  // the same as an argument vector
};

// "--nohist" ("--nohist --ignorelength" for a stream), then "-b" kbit/s, "--resample" kHz (both
// divided by 1000, rounding down; the rate is the nearest the encoder takes) and the channel mode,
// or the preset for a negative bit rate (with
// "--resample" when a rate is set, and "-a" for mono); the input, the output, "--add-id3v2";
// then the tags that carry a value ("--tt", "--ta", "--tl", "--ty", "--tn" in UTF-16 frames,
// "--tc" in a Latin-1 frame), each value one argument.
TLameCommand BuildLameCommand(const TLameSettings& settings, const TInputTags& tags = {});

}  // namespace audio
