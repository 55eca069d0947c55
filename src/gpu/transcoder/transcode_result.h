// What GetResult reports: 0 for a run that wrote its whole output, a code naming the failure
// otherwise. Every failed or stopped run has deleted its output before it reports.
#pragma once

namespace cuda_transcoder {

enum class TTranscodeResult : int {
    kNotFinished = -1,  // no run yet, or the run is still going
    kSucceeded = 0,
    kStopped = 1,             // Stop ended the run
    kInputUnreadable = 2,     // the input is missing or no demuxer reads it
    kNoVideoStream = 3,       // no video stream, or word 2 names none
    kDecoderUnavailable = 4,  // no decoder for the video, or it does not open
    kBadSettings = 5,         // a settings word out of range (size, rate, profile)
    kEncoderUnavailable = 6,  // the H.264 encoder does not open with these settings
    kOutputUnwritable = 7,    // the output cannot be created
    kWriteFailed = 8,         // writing the output failed part way
    kReadFailed = 9,          // reading the input failed part way
    kNothingDecoded = 10,     // not one picture could be decoded
    kEncodeFailed = 11,       // the encoder refused a picture
    kOutOfMemory = 12,
};

// Start's own answers; the run's outcome comes later through GetResult.
enum class TStartResult : int {
    kStarted = 0,
    kBusy = 1,       // a run is still going
    kNoFiles = 2,    // the input or output name is missing, or not representable
    kNoEncoder = 3,  // neither NVENC nor the software mode is available
    kNoThread = 4,   // the worker could not be started
};

}  // namespace cuda_transcoder
