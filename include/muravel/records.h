// Records of the Muravel contract: the description of one video or audio stream, reported for
// the input streams and passed by value to request an output stream. The layouts are fixed by
// the type library (natural alignment, 8-byte double) and checked below.
#pragma once

#include <cstddef>
#include <cstdint>

#include "muravel/enums.h"

struct TORVVideoStreamOptions {
    std::int32_t nId;     // stream identifier
    std::int32_t nIndex;  // position in the input; in an output request, the input stream chosen
    std::int32_t nWidth;
    std::int32_t nHeight;
    std::int32_t nBitRate;
    double dFrameRate;                // frames per second (at byte 24, after 4 bytes of padding)
    std::int32_t nPixelFormat;        // pixel format as the media library reports it
    std::int32_t nNativeFormatType;   // codec as the media library reports it
    TORVVideoFormatType nFormatType;  // output video format
};

struct TORVAudioStreamOptions {
    std::int32_t nId;     // stream identifier
    std::int32_t nIndex;  // position in the input; in an output request, the input stream chosen
    std::int32_t nBitRate;
    std::int32_t nSampleRate;
    std::int32_t nChannels;
    std::int32_t nSampleFormat;       // sample format as the media library reports it
    std::int32_t nNativeFormatType;   // codec as the media library reports it
    TORVAudioFormatType nFormatType;  // output audio format
};

// Hosts lay these out with double aligned to 8 inside the record (as 32-bit Windows and x86_64
// do); a target that aligns double to 4 in records fails here rather than at run time.
static_assert(offsetof(TORVVideoStreamOptions, nId) == 0);
static_assert(offsetof(TORVVideoStreamOptions, nIndex) == 4);
static_assert(offsetof(TORVVideoStreamOptions, nWidth) == 8);
static_assert(offsetof(TORVVideoStreamOptions, nHeight) == 12);
static_assert(offsetof(TORVVideoStreamOptions, nBitRate) == 16);
static_assert(offsetof(TORVVideoStreamOptions, dFrameRate) == 24);
static_assert(offsetof(TORVVideoStreamOptions, nPixelFormat) == 32);
static_assert(offsetof(TORVVideoStreamOptions, nNativeFormatType) == 36);
static_assert(offsetof(TORVVideoStreamOptions, nFormatType) == 40);
static_assert(sizeof(TORVVideoStreamOptions) == 48);

static_assert(offsetof(TORVAudioStreamOptions, nId) == 0);
static_assert(offsetof(TORVAudioStreamOptions, nIndex) == 4);
static_assert(offsetof(TORVAudioStreamOptions, nBitRate) == 8);
static_assert(offsetof(TORVAudioStreamOptions, nSampleRate) == 12);
static_assert(offsetof(TORVAudioStreamOptions, nChannels) == 16);
static_assert(offsetof(TORVAudioStreamOptions, nSampleFormat) == 20);
static_assert(offsetof(TORVAudioStreamOptions, nNativeFormatType) == 24);
static_assert(offsetof(TORVAudioStreamOptions, nFormatType) == 28);
static_assert(sizeof(TORVAudioStreamOptions) == 32);
