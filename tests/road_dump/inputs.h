// The inputs and settings the dump converts: a small table of input descriptions, as Open would
// record them, and the settings variations a host gives Save.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "muravel/enums.h"
#include "road_seam/conversion_road.h"

namespace road_dump {

struct TAudioDescription {
    const char* codecName = "";
    TORVMediaCodecType codec = ORV_MEDIA_CODEC_ID_UNKNOWN;
    int sampleRate = 0;
    int channels = 0;
    int bitrate = 0;
    int sampleFormat = -1;  // as the media library numbers it
};

struct TInputDescription {
    const char* key = "";
    const char* fileName = "";  // UTF-8, as every name of a job
    const char* container = "";
    double duration = 0.0;
    // The video stream; an empty codec name: none.
    const char* videoCodecName = "";
    TORVMediaCodecType videoCodec = ORV_MEDIA_CODEC_ID_UNKNOWN;
    int width = 0;
    int height = 0;
    double frameRate = 0.0;
    int darX = 0;
    int darY = 0;
    int videoBitrate = 0;
    // The audio streams, in the input's order; the first is the one a conversion takes.
    std::vector<TAudioDescription> audio{};

    bool HasVideo() const { return videoCodecName[0] != '\0'; }
};

std::span<const TInputDescription> Inputs();

// What the host sets before Save. The formats come from the dump's loops.
struct TSettingsVariation {
    const char* key = "";
    int width = 0;  // may carry the keep-aspect flag
    int height = 0;
    double frameRate = 0.0;
    int videoBitrate = 0;
    int audioBitrate = 0;
    int sampleRate = 0;
    int channels = 0;
    double startOffset = 0.0;
    double intervalDuration = -1.0;
    TInputTags tags;
    bool sameQuality = false;
    const char* additionalCommandLine = "";
    // Per-stream requests in place of the settings above: one video stream, two audio streams.
    bool extended = false;
};

std::span<const TSettingsVariation> Settings();

// Every value of the contract's format enumerations, in their numeric order; UNKNOWN is the
// output without that kind of stream.
std::span<const TORVVideoFormatType> VideoFormats();
std::span<const TORVAudioFormatType> AudioFormats();

// The fixed names the dump gives the files a road would make.
inline constexpr char kOutputFile[] = "/out/out.mp4";
inline constexpr char kTempWavFile[] = "/tmp/orv0000.tmp.wav";
inline constexpr char kPrePassWavFile[] = "/tmp/ORV0000.tmp";
inline constexpr wchar_t kMetadataFile[] = L"/tmp/ORV0001.tmp";
inline constexpr char kGpuVideoFile[] = "/tmp/orv0001.tmp";
inline constexpr wchar_t kDecodedApeWavFile[] = L"/tmp/ape0000.tmp";

// The job Save would make for `input` with `settings` and the two formats; false when the
// settings do not apply (per-stream requests of neither kind).
bool MakeJob(const TInputDescription& input, const TSettingsVariation& settings,
             TORVVideoFormatType video, TORVAudioFormatType audio, TConversionJob* job);

}  // namespace road_dump
