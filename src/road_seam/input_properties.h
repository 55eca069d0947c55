// What Open records of an input: the properties of its media (its tags are TInputTags). The
// fields keep the names the converter's members have always had (the contract fixes them); the
// text fields hold UTF-8 whatever their names' type letter says (see record_text.h).
#pragma once

#include <cstdint>

#include "road_seam/input_tags.h"
#include "road_seam/record_text.h"
#include "road_seam/stream_lists.h"

// The input's media as the interfaces report it and the roads get it (the job's copy). The
// single-stream properties are those of the best video and the best audio stream; with no such
// stream they keep the values below. Save's extended mode points the stream indices and the audio
// properties at the streams the host asked for.
struct TInputProperties {
    double m_dDuration = 0.0;  // seconds; -1 when the container's is negative
    TRecordText m_bstrOriginalFileFormat;
    std::int32_t m_nOriginalVideoCodecId = 0;
    std::int32_t m_nOriginalVideoBitrate = 0;
    std::int32_t m_nOriginalVideoWidth = 0;  // upright: a quarter-turned stream's are swapped
    std::int32_t m_nOriginalVideoHeight = 0;
    double m_dOriginalVideoFrameRate = 0.0;
    TRecordText m_bstrOriginalVideoCodec;
    std::int32_t m_nOriginalVideoDARx = 0;
    std::int32_t m_nOriginalVideoDARy = 0;
    std::int32_t m_nSampleAspectNum = 0;
    std::int32_t m_nSampleAspectDen = 0;
    std::int32_t m_nOriginalAudioBitrate = 0;
    std::int32_t m_nOriginalAudioSampleRate = 0;
    std::int32_t m_nOriginalAudioChannels = 0;
    TRecordText m_bstrOriginalAudioCodec;
    std::int32_t m_nInputVideoStreamIndex = -1;
    std::int32_t m_nInputAudioStreamIndex = -1;
    std::int32_t m_nOriginalAudioCodecId = 0;
    // What the container claims of the best video and audio stream's length, in seconds: the
    // stream's own where it tells one, else the container's; -1 when it claims none. A road
    // judges its output against these, whatever duration Open reported.
    double m_dClaimedVideoLength = -1.0;
    double m_dClaimedAudioLength = -1.0;
    // Every video and audio stream, the best of each kind first.
    TStreamLists m_inputStreams;
};
