// The output a host asks for: the video and audio formats with their settings, and the interval
// of the input. The fields keep the names the converter's members have always had (the contract
// fixes them); each part can be put back to its defaults on its own.
#pragma once

#include <cstdint>

#include "muravel/enums.h"

// The video part: SetOutputVideoFormat's values, or an extended request's. The width may carry
// the keep-aspect flag in its top byte; no format (unknown) converts no video.
struct TOutputVideoSettings {
    static constexpr std::int32_t kDefaultVideoWidth = 352;
    static constexpr std::int32_t kDefaultVideoHeight = 240;
    static constexpr double kDefaultVideoFrameRate = 29.970029970029973;
    static constexpr std::int32_t kDefaultVideoBitrate = 1500000;

    TORVVideoFormatType m_nOutputVideoFormat = ORV_VIDEO_FORMAT_MPEG4;
    std::int32_t m_nOutputVideoWidth = kDefaultVideoWidth;
    std::int32_t m_nOutputVideoHeight = kDefaultVideoHeight;
    double m_dOutputVideoFrameRate = kDefaultVideoFrameRate;
    std::int32_t m_nOutputVideoBitrate = kDefaultVideoBitrate;
};

// The audio part: SetOutputAudioFormat's values, or an extended request's.
struct TOutputAudioSettings {
    TORVAudioFormatType m_nOutputAudioFormat = ORV_AUDIO_FORMAT_AAC;
    std::int32_t m_nOutputAudioBitrate = 0;
    std::int32_t m_nOutputAudioSampleRate = 0;
    std::int32_t m_nOutputAudioChannels = 0;
};

// SetTimeInterval's values, in seconds; a duration of 0 or less runs to the end.
struct TOutputInterval {
    double m_dStartOffset = 0.0;
    double m_dIntervalDuration = -1.0;
};

// The three parts as one record; their fields read as its own.
struct TOutputSettings : TOutputVideoSettings, TOutputAudioSettings, TOutputInterval {
    TOutputVideoSettings& Video() { return *this; }
    TOutputAudioSettings& Audio() { return *this; }
    TOutputInterval& Interval() { return *this; }
};
