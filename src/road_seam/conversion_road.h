// The seam between the converter object and the roads a conversion takes. Save fills one job
// from the object's settings and input properties, chooses a road and starts it; the progress
// polls and Close go to that road until the next Save. Each road keeps its own state.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "com/types.h"
#include "logging/tagged_log.h"
#include "muravel/enums.h"
#include "platform/timed_mutex.h"
#include "road_seam/input_properties.h"
#include "road_seam/input_stamp.h"
#include "road_seam/input_tags.h"
#include "road_seam/output_settings.h"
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

// What a road needs from the converter, copied when Save starts it: the converter's records as
// they stand, and the few values of the Save itself. Roads adjust copies of their own (the
// picture geometry, the channels of an extended request); the object's settings stay.
struct TConversionJob {
    // The input as Open recorded it; Save's extended mode points its stream indices and audio
    // properties at the streams the host asked for.
    TInputProperties input;
    // The output the host asked for; the width may carry the keep-aspect flag.
    TOutputSettings output;
    // The tags written into the output (Open's defaults or the host's).
    TInputTags tags;

    // Text is UTF-8 here as in the records (record_text.h).
    std::string inputFileName;
    std::string outputFileName;
    // The input file as Open saw it; nullopt when it could not be looked at.
    std::optional<TInputStamp> inputStamp;
    TStreamLists outputStreams;  // the extended requests; empty outside extended mode
    // The extended video options that concern a road.
    bool sameQuality = false;
    std::string additionalCommandLine;
    std::string toolDialectOption;
    std::uint32_t startTimeMs = 0;  // the tick count when Save started

    bool ExtendedMode() const {
        return !outputStreams.audio.empty() || !outputStreams.video.empty();
    }
    // The kinds of stream the output must carry: those asked for that the input has.
    bool WantsVideo() const {
        return output.m_nOutputVideoFormat != ORV_VIDEO_FORMAT_UNKNOWN &&
               input.m_nInputVideoStreamIndex != -1;
    }
    bool WantsAudio() const {
        return output.m_nOutputAudioFormat != ORV_AUDIO_FORMAT_UNKNOWN &&
               input.m_nInputAudioStreamIndex != -1;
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
