// Translation between the codec identifiers this component stores and compares
// (TORVMediaCodecType) and those of the libavcodec it loads, which numbers them differently.
#pragma once

#include <span>

#include "muravel/enums.h"

// One codec under both numberings.
struct TCodecIdPair {
    TORVMediaCodecType orv;
    int av;  // an AVCodecID value of the installed libavcodec
};

// The codec of libavcodec identifier `avCodecId`; ORV_MEDIA_CODEC_ID_UNKNOWN for an identifier
// that has no member of the same name (among them AV_CODEC_ID_NONE and every unknown value).
TORVMediaCodecType OrvCodecIdFromAVCodecId(int avCodecId);

// The libavcodec identifier of `codec`; AV_CODEC_ID_NONE (0) when libavcodec has no codec of
// that name, as for the component's own H264_* profiles and DIVX.
int AVCodecIdFromOrvCodecId(TORVMediaCodecType codec);

// Every pair the two functions above translate, in TORVMediaCodecType order.
std::span<const TCodecIdPair> MappedCodecIds();

// libavcodec's pseudo identifier of a raw MPEG-2 transport stream (AV_CODEC_ID_MPEG2TS). It is a
// libavcodec value with no TORVMediaCodecType member.
inline constexpr int kMpeg2TransportStreamCodecId = 0x20000;
