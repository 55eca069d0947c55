// Outcomes of reading, decoding and writing Monkey's Audio files.
#pragma once

namespace ape {

enum class Error {
    kNone = 0,
    kIo,                  // the file could not be opened, read or written
    kTruncated,           // the data ends before a structure it announces
    kNotApe,              // no "MAC " signature
    kUnsupportedVersion,  // a format version other than 3990
    kBadHeader,           // inconsistent descriptor or header fields
    kUnsupportedFormat,   // channels, sample size, level or length outside what the codec handles
    kBadSeekTable,        // frame offsets out of order or outside the frame data
    kBadFrame,            // a frame's bit stream is malformed
    kCrcMismatch,         // a frame decoded to samples whose CRC differs from the stored one
    kMd5Mismatch,         // the file's MD5 differs from the stored one
    kBadWav,              // a WAV input that is malformed or not plain PCM
    kCancelled,           // stopped on request
    kOutOfMemory,         // the work did not fit in memory
    kWriteFailed,         // the codec's output could not be created, written or put in place
};

// A short English description, for logs and messages.
const char* ErrorText(Error error);

}  // namespace ape
