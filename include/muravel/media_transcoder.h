// The direct entry: a converter for hosts that do not use COM. CreateMediaTranscoder hands out
// the converter's IMediaTranscoder face, FreeMediaTranscoder gives it back. The interface takes
// UTF-8 text and plain integers; after a successful Save a monitor thread polls the conversion
// every 250 ms and reports to the host's IMediaTranscoderCallback on that thread.
#pragma once

#include "muravel/records.h"

// Implemented by the host and passed to IMediaTranscoder::Save. The slot order is fixed; every
// method is called on the monitor's thread, and what they return is ignored.
struct IMediaTranscoderCallback {
    // Slot 0: a progress query failed or reported `errorCode` (a TORVConverterErrorCode value).
    virtual void OnError(int errorCode) = 0;
    // Slot 1: never called; it keeps the later slots in place.
    virtual void OnReserved() = 0;
    // Slot 2: the monitor has begun (once per successful Save).
    virtual void OnStarted() = 0;
    // Slot 3: the monitor has ended (once per successful Save; the last call it makes).
    virtual void OnFinished() = 0;

  protected:
    ~IMediaTranscoderCallback() = default;
};

// The converter's plain face: 20 slots, no IUnknown. "0 or -1" results are 0 when the forwarded
// operation succeeded with S_OK and -1 otherwise. Paths are UTF-8; a path longer than 1023 UTF-16
// characters is taken as the empty name. Name buffers hold 100 bytes and are always terminated.
struct IMediaTranscoder {
    virtual int Open(const char* utf8FileName) = 0;  // 0 or -1; clears the last error code
    virtual int Close() = 0;                         // the HRESULT of closing the conversion
    virtual int StopMonitor() = 0;  // ends the monitor within one cycle; the conversion goes on
    // Starts the conversion and, when it started, the monitor reporting to `callback` (may be
    // null); 0 or -1.
    virtual int Save(const char* utf8OutFileName, IMediaTranscoderCallback* callback) = 0;
    virtual int GetDuration(double* seconds) = 0;  // always 0
    // Fraction of the input converted, -1.0 once the monitor saw the end; always 0.
    virtual int GetProgress(double* fraction) = 0;
    virtual int GetLastErrorCode() = 0;  // the code of the latest progress query
    virtual int SetOutputVideoFormat(int format, int width, int height, double frameRate,
                                     int bitrate) = 0;  // always 0
    virtual int SetOutputAudioFormat(int format, int bitrate, int sampleRate,
                                     int channels) = 0;  // always 0
    virtual int GetInputAudioStreamCount() = 0;
    virtual int GetInputVideoStreamCount() = 0;
    virtual int GetInputAudioStream(unsigned index, TORVAudioStreamOptions* out) = 0;
    virtual int GetInputVideoStream(unsigned index, TORVVideoStreamOptions* out) = 0;
    virtual int GetAudioFormatName(int formatType, char* name) = 0;  // name: 100 bytes
    virtual int GetVideoFormatName(int formatType, char* name) = 0;  // name: 100 bytes
    virtual int GetNumberOfSupportedVideoFormats() = 0;
    virtual int GetSupportedVideoFormatByIndex(unsigned index, int* formatType) = 0;
    virtual int GetNumberOfSupportedAudioFormats() = 0;
    virtual int GetSupportedAudioFormatByIndex(unsigned index, int* formatType) = 0;
    // codecType: a TORVMediaCodecType value; name: 100 bytes.
    virtual int GetCodecName(int codecType, char* name) = 0;

  protected:
    ~IMediaTranscoder() = default;  // never deleted through this face: see FreeMediaTranscoder
};

// The size of the name buffers of GetAudioFormatName, GetVideoFormatName and GetCodecName.
inline constexpr unsigned kMediaTranscoderNameSize = 100;

extern "C" {
// Makes a converter and stores its face in *out; false (and *out null) when the converter cannot
// be made, for instance when the media libraries cannot be bound.
bool CreateMediaTranscoder(IMediaTranscoder** out);
// Ends a running monitor, drops the caller's reference and returns the references left (0: the
// converter is gone). No callback runs after it returns. Null does nothing and returns 0.
// Called from inside one of the converter's callbacks it does nothing and returns 1: a monitor
// cannot wait for itself; free it from another thread.
unsigned long FreeMediaTranscoder(IMediaTranscoder* transcoder);
}

// Signatures for hosts that bind the entry points at run time.
using CreateMediaTranscoderFunction = bool(IMediaTranscoder**);
using FreeMediaTranscoderFunction = unsigned long(IMediaTranscoder*);
