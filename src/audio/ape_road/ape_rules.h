// The APE road's rules as pure functions of plain values.
#pragma once

#include <cstdint>
#include <string_view>

#include "muravel/enums.h"

namespace audio {

// The compression level for the output audio bit rate setting, which carries 0 (fast) to 4
// (insane) on this road; any other value gives the normal level.
int GetApeCompressionLevel(std::int32_t bitrate);

// How the road starts from its input's audio.
enum class TApeInput {
    Wav,    // a WAV file the compressor reads as it is
    Ape,    // a Monkey's Audio file, re-compressed at the new level
    Other,  // anything else: decoded into a temporary WAV file first
};
// The compressor reads PCM WAV files of 8, 16 and 24 bits, mono or stereo; other PCM goes
// through the WAV stage like any other audio.
TApeInput ClassifyApeInput(int codecId, std::string_view formatName, int channels);
// The same, for a host that may have asked for a rate or a channel count (0: the input's): an
// input that has other ones goes through the WAV stage, which writes what the host asked for.
TApeInput ClassifyApeInput(int codecId, std::string_view formatName, int channels, int sampleRate,
                           int hostSampleRate, int hostChannels);

// The conversion error a failed compression reports; success for 0 and for a stop on request.
TORVConverterErrorCode ApeResultToErrorCode(int result);

// The judgement of a finished compression on its file, read back by our decoder: success when it
// is a Monkey's Audio file whose first frame decodes and that holds at least one sample;
// DECODE_FAILED otherwise. *seconds (when given) receives the length its header tells.
TORVConverterErrorCode JudgeApeOutput(const char* path, double* seconds = nullptr);

}  // namespace audio
