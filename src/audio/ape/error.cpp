/*
 * Turns an error code into a fixed English phrase through a single switch, keeping no state. The
 * phrases are string literals, so the pointer stays valid for the whole run and must not be freed.
 */
#include "audio/ape/error.h"

namespace ape {

const char* ErrorText(Error error) {
    // There is no default label, so compilers that check enum switches can warn when a new
    // enumerator lacks a case.
    switch (error) {
        // Success has a text too, so callers may pass a result without testing it first.
        case Error::kNone:
            return "no error";
        case Error::kIo:
            return "the file could not be read or written";
        case Error::kTruncated:
            return "the data is truncated";
        case Error::kNotApe:
            return "not a Monkey's Audio file";
        case Error::kUnsupportedVersion:
            return "unsupported Monkey's Audio format version";
        case Error::kBadHeader:
            return "inconsistent Monkey's Audio header";
        case Error::kUnsupportedFormat:
            return "unsupported sample format or compression level";
        case Error::kBadSeekTable:
            return "invalid seek table";
        case Error::kBadFrame:
            return "malformed frame";
        case Error::kCrcMismatch:
            return "frame CRC mismatch";
        case Error::kMd5Mismatch:
            return "file MD5 mismatch";
        case Error::kBadWav:
            return "malformed or unsupported WAV data";
        case Error::kCancelled:
            return "cancelled";
        case Error::kOutOfMemory:
            return "out of memory";
        case Error::kWriteFailed:
            return "the output could not be written";
    }
    // Reached only by a value matching no case, such as a cast integer; the result is therefore
    // never null.
    return "unknown error";
}

}  // namespace ape
