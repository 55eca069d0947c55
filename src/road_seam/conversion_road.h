// The seam between the converter object and the roads a conversion takes. Save fills one job
// from the object's settings and input properties, chooses a road and starts it; the progress
// polls and Close go to that road until the next Save. Each road keeps its own state.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "com/types.h"
#include "logging/tagged_log.h"
#include "muravel/enums.h"
#include "platform/timed_mutex.h"
#include "road_seam/output_tags.h"
#include "road_seam/safe_value.h"
#include "road_seam/stream_lists.h"

// The conversion state the object reports to itself (the values are the ones its logs and tests
// know): idle, running, the two halves of an encoder road, and the two of the GPU road.
enum class TConversionState : std::int32_t {
    kIdle = 0,
    kRunning = 1,
    kWavStage = 2,  // the WAV stage runs; the encoder follows
    kEncoding = 3,  // the encoder runs after the WAV stage
    kGpuStage = 2,  // the GPU transcoding library encodes the video
    kMuxing = 3,    // the converter tool muxes the GPU's video with the audio
};

// What a road needs from the converter, copied when Save starts it. Roads adjust copies of their
// own (the picture geometry, the channels of an extended request); the object's settings stay.
struct TConversionJob {
    // Output video; the width may carry the keep-aspect flag.
    TORVVideoFormatType videoFormat = ORV_VIDEO_FORMAT_UNKNOWN;
    std::int32_t videoWidth = 0;
    std::int32_t videoHeight = 0;
    double videoFrameRate = 0.0;
    std::int32_t videoBitrate = 0;
    // Output audio.
    TORVAudioFormatType audioFormat = ORV_AUDIO_FORMAT_UNKNOWN;
    std::int32_t audioBitrate = 0;
    std::int32_t audioSampleRate = 0;
    std::int32_t audioChannels = 0;
    // The interval; a duration of 0 or less runs to the end.
    double startOffset = 0.0;
    double intervalDuration = -1.0;
    // The input streams mapped to the output, -1 for none.
    std::int32_t inputVideoStreamIndex = -1;
    std::int32_t inputAudioStreamIndex = -1;

    // The input as Open recorded it.
    std::u16string inputFileName;
    std::wstring inputContainerName;
    double duration = 0.0;
    std::wstring inputVideoCodecName;
    std::int32_t inputVideoCodecId = 0;
    std::int32_t inputVideoBitrate = 0;
    std::int32_t inputVideoWidth = 0;
    std::int32_t inputVideoHeight = 0;
    double inputVideoFrameRate = 0.0;
    std::int32_t inputVideoDARx = 0;
    std::int32_t inputVideoDARy = 0;
    std::wstring inputAudioCodecName;
    std::int32_t inputAudioCodecId = 0;
    std::int32_t inputAudioBitrate = 0;
    std::int32_t inputAudioSampleRate = 0;
    std::int32_t inputAudioChannels = 0;
    TStreamLists inputStreams;
    TStreamLists outputStreams;  // the extended requests; empty outside extended mode

    // The extended video options that concern a road.
    bool sameQuality = false;
    std::wstring additionalCommandLine;
    std::wstring toolDialectOption;

    // The tags written into the output (Open's defaults or the host's).
    TOutputTags tags;

    std::u16string outputFileName;
    std::uint32_t startTimeMs = 0;  // the tick count when Save started

    bool ExtendedMode() const {
        return !outputStreams.audio.empty() || !outputStreams.video.empty();
    }
    // The kinds of stream the output must carry: those asked for that the input has.
    bool WantsVideo() const {
        return videoFormat != ORV_VIDEO_FORMAT_UNKNOWN && inputVideoStreamIndex != -1;
    }
    bool WantsAudio() const {
        return audioFormat != ORV_AUDIO_FORMAT_UNKNOWN && inputAudioStreamIndex != -1;
    }
};

// What every road shares with the object that holds it. The object outlives its roads.
struct TRoadContext {
    logs::CTaggedLog log;
    CSafeValue<TORVConverterErrorCode>& lastError;
    // Serialises the APE road's start, its polls and Close.
    platform::CTimedMutex& conversionMutex;
};

class IConversionRoad {
  public:
    virtual ~IConversionRoad() = default;

    // Starts the conversion; the result is what Save returns. It returns at once.
    virtual HRESULT Start() = 0;
    // One progress poll: the media time converted, or -1 at the end; *pnCode receives the error
    // code when the poll learns of a failure. The result is what GetTimeProcessedEx returns.
    virtual HRESULT Poll(double* pdTimeProcessed, TORVConverterErrorCode* pnCode) = 0;
    // Stops whatever still runs and removes the temporary files (Close).
    virtual void Stop() = 0;

    // Whether the road runs on the GPU device: a new probe of the device closes it first.
    virtual bool UsesGpuDevice() const { return false; }
    // Whether the road is a GPU conversion whose end no poll has told yet. Once Close has let
    // such a road go, the polls until the next Save or probe go to a never-started GPU road,
    // which tells the end without a word where the process road would log it.
    virtual bool GpuEndUntold() const { return false; }

    CSafeValue<TConversionState>& ConversionState() { return m_conversionState; }

  protected:
    CSafeValue<TConversionState> m_conversionState{TConversionState::kIdle};
};
