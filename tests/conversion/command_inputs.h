// Conversion settings for the command-line tests: the example conversion that most cases start
// from, and the extended-mode request of one video and three audio streams.
#pragma once

#include <string>

#include "conversion/command_line.h"

namespace conversion_test {

// H.264 Main at 640x352, 25 fps, 800,000 bits/s, from a 16:9 input with H.264 video (stream 0)
// and AAC audio (stream 1), to AAC at 128,000 bits/s, 44,100 Hz, 2 channels; thread count 3.
inline conversion::TConversionCommandInput ExampleInput() {
    conversion::TConversionCommandInput in;
    in.videoFormat = ORV_VIDEO_FORMAT_H264_MAIN;
    in.videoFrameRate = 25.0;
    in.videoBitrate = 800000;
    in.audioFormat = ORV_AUDIO_FORMAT_AAC;
    in.audioBitrate = 128000;
    in.audioSampleRate = 44100;
    in.audioChannels = 2;
    in.inputVideoStreamIndex = 0;
    in.inputAudioStreamIndex = 1;
    in.inputFileName = "in.mkv";
    in.inputContainerName = "matroska,webm";
    in.inputVideoCodecName = "h264";
    in.inputVideoBitrate = 1000000;
    in.inputVideoCodecId = ORV_MEDIA_CODEC_ID_H264;
    in.inputAudioCodecName = "aac";
    in.inputAudioBitrate = 96000;
    in.inputAudioCodecId = ORV_MEDIA_CODEC_ID_AAC;
    in.threadCount = 3;
    in.geometry = conversion::ComputeGeometry(in.videoFormat, 640, 352, 16, 9);
    in.outputFileName = "out.mp4";
    return in;
}

inline TAudioStreamEntry AudioStream(int index, TORVAudioFormatType format, int bitrate,
                                     int sampleRate, int channels,
                                     TORVMediaCodecType native = ORV_MEDIA_CODEC_ID_AAC) {
    TAudioStreamEntry entry{};
    entry.options.nIndex = index;
    entry.options.nFormatType = format;
    entry.options.nBitRate = bitrate;
    entry.options.nSampleRate = sampleRate;
    entry.options.nChannels = channels;
    entry.options.nNativeFormatType = native;
    return entry;
}

// An input with video in stream 0 and audio in streams 1 and 2, converted in extended mode to
// one video and three audio streams: AAC from stream 1, MP3 from stream 2 and MP2 from stream 1
// again. The main settings hold the first output streams' values, as the driver puts them.
inline conversion::TConversionCommandInput ExtendedInput() {
    conversion::TConversionCommandInput in = ExampleInput();
    in.extendedMode = true;
    in.videoFormat = ORV_VIDEO_FORMAT_MKV;
    in.geometry = conversion::ComputeGeometry(in.videoFormat, 640, 352, 16, 9);
    in.inputVideoStreamCount = 1;
    in.outputVideoStreamCount = 1;
    in.inputAudioStreams = {AudioStream(1, ORV_AUDIO_FORMAT_UNKNOWN, 128000, 44100, 2),
                            AudioStream(2, ORV_AUDIO_FORMAT_UNKNOWN, 128000, 48000, 1)};
    in.outputAudioStreams = {AudioStream(1, ORV_AUDIO_FORMAT_AAC, 128000, 44100, 2),
                             AudioStream(2, ORV_AUDIO_FORMAT_MP3, 96000, 22050, 1),
                             AudioStream(1, ORV_AUDIO_FORMAT_MP2, 0, 48000, 2)};
    in.outputFileName = "out.mkv";
    return in;
}

}  // namespace conversion_test
