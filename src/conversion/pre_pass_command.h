// The audio pre-pass: for some input audio codecs the conversion first decodes the input's audio
// into a temporary WAV file and takes its audio from there.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "muravel/enums.h"

namespace conversion {

// The input audio codecs that go through the pre-pass: the PCM variants from S8 through ZORK and
// from DVD through F64LE, and QCELP. The 16-bit PCM variants (S16LE, S16BE, U16LE, U16BE,
// S16LE_PLANAR) do not.
bool IsPrePassCodec(TORVMediaCodecType codec);

// The part of the input the conversion takes; a duration of 0 or less runs to the end.
struct TPrePassInterval {
    double startOffset = 0.0;
    double duration = -1.0;
};

struct TPrePassCommand {
    std::wstring classicText;  // the classic argument string
    std::vector<std::wstring> classicArgs;
    std::vector<std::wstring> currentArgs;
};

// The current dialect writes the WAV file at the depth of `inputCodec` when it is deeper than 16
// bits (24-bit, 32-bit and float PCM, DVD and Blu-ray PCM), so that a lossless output keeps it;
// the classic text is the same for every codec. The WAV file holds `interval` only, from its
// start: the conversion command offsets it there (TConversionCommand::wavInput). The names are
// UTF-8.
TPrePassCommand BuildPrePassCommand(std::string_view inputName, int channels, int sampleRate,
                                    std::string_view wavPath,
                                    TORVMediaCodecType inputCodec = ORV_MEDIA_CODEC_ID_UNKNOWN,
                                    TPrePassInterval interval = {});

}  // namespace conversion
