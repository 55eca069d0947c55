/*
 * Runs whole-file compression, decompression, conversion and verification behind C entry points,
 * and fills WAV format and header structures. A file entry point turns its arguments into narrow
 * paths and a Reporter, then runs one worker inside Guarded, which turns exceptions into codes.
 * The workers share one order: check the arguments, report zero, open the input, process frames
 * while asking the Reporter whether to stop, and finish with 100000. Where there is an output
 * file, it is committed just before that last report, so full progress means the file is in place.
 */
#include "audio/ape/sdk_functions.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "audio/ape/decoder.h"
#include "audio/ape/encoder.h"
#include "audio/ape/file_io.h"
#include "audio/ape/wav_input.h"

namespace {

constexpr int kWhole = 100000;  // thousandths of a percent

// Progress and stop requests through either the pointer/function/flag triple or an object.
class Reporter {
  public:
    // Each of the three pointers may be null on its own; a null one is skipped.
    Reporter(int* percentage, ApeProgressCallback callback, int* kill)
        : percentage_(percentage), callback_(callback), kill_(kill) {}
    // A null object is accepted and gives a run without progress or stop requests.
    explicit Reporter(ApeProgress* object) : object_(object) {}

    // Reports `done` thousandths of a percent and says whether to stop.
    bool Report(int done) {
        if (percentage_ != nullptr) {
            // The host may read the percentage from another thread, so the store is atomic;
            // relaxed order is enough because no other data is published with it. The division
            // rounds down: 99999 still shows 99, and 100 appears only with the final report.
            std::atomic_ref<int>(*percentage_).store(done / 1000, std::memory_order_relaxed);
        }
        // The callback gets thousandths of a percent, unlike the percentage above, which is in
        // whole percents.
        if (callback_ != nullptr) callback_(done);
        if (object_ != nullptr) object_->Progress(done);
        // Asked after the callbacks, so a stop raised inside one of them takes effect in this same
        // call.
        return Stopped();
    }
    // The host may raise the flag from another thread while the work runs.
    bool Stopped() const {
        if (kill_ != nullptr && std::atomic_ref<int>(*kill_).load(std::memory_order_relaxed) != 0)
            return true;
        return object_ != nullptr && object_->Kill() != 0;
    }

  private:
    int* percentage_ = nullptr;
    ApeProgressCallback callback_ = nullptr;
    int* kill_ = nullptr;
    ApeProgress* object_ = nullptr;
};

// Several library errors share one interface code, so the caller cannot tell, for example, a
// truncated file from one with a bad header. There is no default case, which lets a compiler warn
// when an enumerator is added without a code; a value outside the list falls through to the
// undefined error.
int CodeOf(ape::Error error) {
    switch (error) {
        case ape::Error::kNone:
            return kApeSuccess;
        case ape::Error::kIo:
            return kApeErrorIoRead;
        case ape::Error::kTruncated:
        case ape::Error::kNotApe:
        case ape::Error::kBadHeader:
        case ape::Error::kBadSeekTable:
        case ape::Error::kBadWav:
            return kApeErrorInvalidInputFile;
        case ape::Error::kUnsupportedVersion:
            return kApeErrorUnsupportedFileVersion;
        case ape::Error::kUnsupportedFormat:
            return kApeErrorUnsupportedFileType;
        case ape::Error::kBadFrame:
            return kApeErrorDecompressingFrame;
        case ape::Error::kCrcMismatch:
        case ape::Error::kMd5Mismatch:
            return kApeErrorInvalidChecksum;
        case ape::Error::kCancelled:
            return kApeErrorUserStoppedProcessing;
        case ape::Error::kOutOfMemory:
            return kApeErrorInsufficientMemory;
        case ape::Error::kWriteFailed:
            return kApeErrorIoWrite;
    }
    return kApeErrorUndefined;
}

// Accepts exactly 1000, 2000, 3000, 4000 and 5000.
bool ValidLevel(int level) { return level >= 1000 && level <= 5000 && level % 1000 == 0; }

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string Narrow(const char16_t* text) {
    std::string out;
    for (const char16_t* p = text; *p != 0; ++p) {
        char32_t c = *p;
        // Reading p[1] stays inside the string: *p is not the terminator, so at worst p[1] is.
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; the second unit
            // is then skipped.
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(p[1]) - 0xDC00);
            ++p;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // Covers a high surrogate without its low half and a low one on its own. Only the one
            // unit is replaced, and the next is read afresh.
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            // 0x1F600 becomes F0 9F 98 80.
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// `done` of `total` frames as thousandths from `from` to `to`.
int Share(int from, int to, std::uint64_t done, std::uint64_t total) {
    // The product is taken in 64 bits: with a span of 99999, an int would overflow past 21475
    // frames. The total must not be 0. One of three frames from 0 to 99999 gives 33333, and done
    // equal to total gives exactly `to`.
    return from + int(std::int64_t(to - from) * std::int64_t(done) / std::int64_t(total));
}

// Decodes and checks every frame, reporting progress from `from` to `to` thousandths.
int CheckFrames(ape::Decoder& decoder, Reporter& reporter, int from, int to) {
    const std::uint32_t frames = decoder.Info().totalFrames;
    std::vector<std::uint8_t> pcm;
    // A file without frames skips the loop, so Share never sees a total of 0 here.
    for (std::uint32_t frame = 0; frame < frames; ++frame) {
        // clear() keeps the storage, so the buffer can be reused from frame to frame.
        pcm.clear();
        if (const ape::Error error = decoder.DecodeFrame(frame, pcm); error != ape::Error::kNone)
            return CodeOf(error);
        if (reporter.Report(Share(from, to, frame + 1, frames)))
            return kApeErrorUserStoppedProcessing;
    }
    return kApeSuccess;
}

// The output is written under a temporary name beside its path and put in place at the end, so
// that a failure or a stop leaves what was at the path as it was; or, for a caller that stages
// it itself, written at the path.
int Finish(ape::StagedFile& output, Reporter& reporter) {
    // Any failure to commit counts as a write error, whatever its cause, so CodeOf is not asked.
    if (output.Commit() != ape::Error::kNone) return kApeErrorIoWrite;
    // The answer is ignored on purpose: the output is already in place, and a stop has nothing
    // left to prevent.
    reporter.Report(kWhole);
    return kApeSuccess;
}

int Compress(const char* input, const char* output, int level, Reporter reporter,
             ape::Placement placement = ape::Placement::kBeside) {
    // Both argument checks come before the first report, so a call with bad arguments never
    // reaches the host's callback.
    if (input == nullptr || output == nullptr) return kApeErrorInvalidFunctionParameters;
    if (!ValidLevel(level)) return kApeErrorBadParameter;
    if (reporter.Report(0)) return kApeErrorUserStoppedProcessing;
    ape::FileSource wav;
    // Every failure to open the input becomes a read error, unlike Decompress and Convert, which
    // pass the decoder's error through CodeOf.
    if (wav.Open(input) != ape::Error::kNone) return kApeErrorIoRead;
    // From here the local hides the namespace for plain uses of the name only. Before :: the
    // language looks up just namespaces, types and templates, so ape::Encode below still means the
    // namespace.
    ape::StagedFile ape(output, placement);
    // Reading is quick next to encoding: the frames take the progress up to just before the end,
    // which the written file completes.
    ape::EncodeOptions options;
    // The callback's result is the stop request: true asks the encoder to give up. It holds the
    // reporter by reference, which outlives the Encode call.
    options.progress = [&](std::uint32_t done, std::uint32_t total) {
        return reporter.Report(Share(0, kWhole - 1, done, total));
    };
    if (const ape::Error error = ape::Encode(wav, level, ape, options); error != ape::Error::kNone)
        return CodeOf(error);
    // The last chance to stop before the output is committed. It only polls, so no progress value
    // is reported twice.
    if (reporter.Stopped()) return kApeErrorUserStoppedProcessing;
    return Finish(ape, reporter);
}

int Decompress(const char* input, const char* output, Reporter reporter) {
    if (input == nullptr || output == nullptr) return kApeErrorInvalidFunctionParameters;
    if (reporter.Report(0)) return kApeErrorUserStoppedProcessing;
    ape::Decoder decoder;
    if (const ape::Error error = decoder.Open(input); error != ape::Error::kNone)
        return CodeOf(error);
    ape::StagedFile wav(output);
    const std::uint32_t frames = decoder.Info().totalFrames;
    // As in Compress, the frames end at 99999 and Finish reports the rest after the commit.
    const ape::Error error = ape::DecodeTo(decoder, wav, [&](std::uint32_t done) {
        return reporter.Report(Share(0, kWhole - 1, done, frames));
    });
    if (error != ape::Error::kNone) return CodeOf(error);
    return Finish(wav, reporter);
}

// Re-encodes an APE file at another level without writing a WAV file in between: the encoder pulls
// its input from the decoder. Decoding and encoding overlap, so both feed a single progress
// figure.
int Convert(const char* input, const char* output, int level, Reporter reporter,
            ape::Placement placement = ape::Placement::kBeside) {
    if (input == nullptr || output == nullptr) return kApeErrorInvalidFunctionParameters;
    if (!ValidLevel(level)) return kApeErrorBadParameter;
    if (reporter.Report(0)) return kApeErrorUserStoppedProcessing;
    ape::Decoder decoder;
    if (const ape::Error error = decoder.Open(input); error != ape::Error::kNone)
        return CodeOf(error);
    // Frames are decoded as the encoder asks for their samples; each decoded and each encoded
    // frame is a step, the first half of the steps taking the progress to 50000 and the second
    // half to just before the end.
    const std::uint64_t steps = std::uint64_t(decoder.Info().totalFrames) +
                                (decoder.Info().TotalBlocks() + ape::BlocksPerFrame(level) - 1) /
                                    ape::BlocksPerFrame(level);
    // The encoder's frame count above is rounded up, as a last partial frame is a step too. Ten
    // source frames and seven new ones make 17 steps and a half of 8.
    const std::uint64_t half = steps / 2;
    // Running totals, not increments: each callback overwrites its own, and report adds the two.
    std::uint64_t decoded = 0, encoded = 0;
    const auto report = [&] {
        const std::uint64_t done = decoded + encoded;
        // With 17 steps, step 8 gives 50000, step 9 gives 50000 + 49999 / 9 = 55555 and step 17
        // gives 99999. A single step makes half 0, hence the max for the call with nothing done.
        // The second branch needs done above half, so its divisor is at least 1 as long as done
        // stays within steps.
        return reporter.Report(done <= half
                                   ? Share(0, kWhole / 2, done, std::max<std::uint64_t>(half, 1))
                                   : Share(kWhole / 2, kWhole - 1, done - half, steps - half));
    };
    // Declared after the decoder it reads from, so it is destroyed before it.
    ape::DecodedWavSource wav(decoder, [&](std::uint32_t frames) {
        decoded = frames;
        return report();
    });
    ape::StagedFile ape(output, placement);
    ape::EncodeOptions options;
    // The encoder's own total is ignored, as steps already counts its frames together with the
    // decoder's.
    options.progress = [&](std::uint32_t frames, std::uint32_t) {
        encoded = frames;
        return report();
    };
    if (const ape::Error error = ape::Encode(wav, level, ape, options); error != ape::Error::kNone)
        return CodeOf(error);
    // Catches a stop raised after the last step, before the new file takes its place.
    if (reporter.Stopped()) return kApeErrorUserStoppedProcessing;
    return Finish(ape, reporter);
}

int Verify(const char* input, bool quick, Reporter reporter) {
    if (input == nullptr) return kApeErrorInvalidFunctionParameters;
    if (reporter.Report(0)) return kApeErrorUserStoppedProcessing;
    ape::Decoder decoder;
    if (const ape::Error error = decoder.Open(input); error != ape::Error::kNone)
        return CodeOf(error);
    // Runs in both modes and before any frame is decoded, so a mismatch ends a full check early. A
    // quick check consists of this alone.
    if (const ape::Error error = decoder.CheckMd5(); error != ape::Error::kNone)
        return CodeOf(error);
    if (!quick) {
        if (const int code = CheckFrames(decoder, reporter, 0, kWhole); code != kApeSuccess)
            return code;
    }
    // After a full check the last frame has already reported 100000; a quick check, or a file
    // without frames, gets it only here. A stop at this point no longer changes the result.
    reporter.Report(kWhole);
    return kApeSuccess;
}

// Null-safe conversion of a UTF-16 path for the narrow implementation.
struct WidePath {
    explicit WidePath(const char16_t* text) : valid(text != nullptr) {
        // A null path is remembered rather than converted, so the worker still sees null and
        // returns its invalid parameter code.
        if (valid) utf8 = Narrow(text);
    }
    // The pointer lives only as long as this object. In the entry points the temporaries last
    // until the end of the full expression, that is, until the worker has returned.
    const char* get() const { return valid ? utf8.c_str() : nullptr; }
    bool valid;
    std::string utf8;
};

// No exception crosses the C interface: running out of memory is an error code like any other.
template <typename Work>
int Guarded(Work work) noexcept {
    try {
        // The work's locals are destroyed by unwinding before a code is returned. An exception
        // thrown by a host's callback is caught here as well.
        return work();
    } catch (const std::bad_alloc&) {
        return kApeErrorInsufficientMemory;
    } catch (...) {
        return kApeErrorUndefined;
    }
}

}  // namespace

extern "C" {

int MURAVEL_APE_CALL CompressFile(const char* input, const char* output, int level,
                                  int* percentageDone, ApeProgressCallback callback,
                                  int* killFlag) {
    return Guarded([&] {
        // The narrow path goes to the worker unchanged, without any conversion.
        return Compress(input, output, level, Reporter(percentageDone, callback, killFlag));
    });
}
int MURAVEL_APE_CALL CompressFileW(const char16_t* input, const char16_t* output, int level,
                                   int* percentageDone, ApeProgressCallback callback,
                                   int* killFlag) {
    return Guarded([&] {
        // The paths are converted inside the guarded work, so running out of memory there also
        // becomes an error code.
        return Compress(WidePath(input).get(), WidePath(output).get(), level,
                        Reporter(percentageDone, callback, killFlag));
    });
}
int MURAVEL_APE_CALL CompressFileW2(const char16_t* input, const char16_t* output, int level,
                                    ApeProgress* progress) {
    return Guarded([&] {
        // The object replaces the percentage, callback and flag together; the work is otherwise
        // that of CompressFileW.
        return Compress(WidePath(input).get(), WidePath(output).get(), level, Reporter(progress));
    });
}

int MURAVEL_APE_CALL DecompressFile(const char* input, const char* output, int* percentageDone,
                                    ApeProgressCallback callback, int* killFlag) {
    return Guarded(
        [&] { return Decompress(input, output, Reporter(percentageDone, callback, killFlag)); });
}
int MURAVEL_APE_CALL DecompressFileW(const char16_t* input, const char16_t* output,
                                     int* percentageDone, ApeProgressCallback callback,
                                     int* killFlag) {
    return Guarded([&] {
        return Decompress(WidePath(input).get(), WidePath(output).get(),
                          Reporter(percentageDone, callback, killFlag));
    });
}
int MURAVEL_APE_CALL DecompressFileW2(const char16_t* input, const char16_t* output,
                                      ApeProgress* progress) {
    return Guarded([&] {
        return Decompress(WidePath(input).get(), WidePath(output).get(), Reporter(progress));
    });
}

int MURAVEL_APE_CALL ConvertFile(const char* input, const char* output, int level,
                                 int* percentageDone, ApeProgressCallback callback, int* killFlag) {
    return Guarded([&] {
        return Convert(input, output, level, Reporter(percentageDone, callback, killFlag));
    });
}
int MURAVEL_APE_CALL ConvertFileW(const char16_t* input, const char16_t* output, int level,
                                  int* percentageDone, ApeProgressCallback callback,
                                  int* killFlag) {
    return Guarded([&] {
        return Convert(WidePath(input).get(), WidePath(output).get(), level,
                       Reporter(percentageDone, callback, killFlag));
    });
}
int MURAVEL_APE_CALL ConvertFileW2(const char16_t* input, const char16_t* output, int level,
                                   ApeProgress* progress) {
    return Guarded([&] {
        return Convert(WidePath(input).get(), WidePath(output).get(), level, Reporter(progress));
    });
}

int MURAVEL_APE_CALL VerifyFileW(const char16_t* input, int* percentageDone,
                                 ApeProgressCallback callback, int* killFlag, bool quickVerify) {
    return Guarded([&] {
        // This path gets the same null handling as those of the other wide functions.
        return Verify(WidePath(input).get(), quickVerify,
                      Reporter(percentageDone, callback, killFlag));
    });
}
int MURAVEL_APE_CALL VerifyFileW2(const char16_t* input, ApeProgress* progress, bool quickVerify) {
    return Guarded([&] { return Verify(WidePath(input).get(), quickVerify, Reporter(progress)); });
}

int MURAVEL_APE_CALL FillWaveFormatEx(ApeWaveFormatEx* format, int sampleRate, int bitsPerSample,
                                      int channels) {
    if (format == nullptr) return kApeErrorInvalidFunctionParameters;
    // Checked before anything is written, so a refused call leaves the structure as it was. The
    // limits keep a block to at most 32 / 8 * 32 = 128 bytes, well within 16 bits.
    if (sampleRate <= 0 || channels <= 0 || channels > 32 || bitsPerSample <= 0 ||
        bitsPerSample > 32 || bitsPerSample % 8 != 0)
        return kApeErrorBadParameter;
    format->wFormatTag = 1;  // WAVE_FORMAT_PCM
    format->nChannels = std::uint16_t(channels);
    format->nSamplesPerSec = std::uint32_t(sampleRate);
    // 16 bits and 2 channels make a block of 4 bytes, and at 44100 samples a second 176400 bytes a
    // second below.
    format->nBlockAlign = std::uint16_t(bitsPerSample / 8 * channels);
    format->nAvgBytesPerSec = format->nBlockAlign * format->nSamplesPerSec;
    format->wBitsPerSample = std::uint16_t(bitsPerSample);
    // Plain PCM has no extra format bytes after the structure.
    format->cbSize = 0;
    return kApeSuccess;
}

int MURAVEL_APE_CALL FillWaveHeader(ApeWaveHeader* header, std::intptr_t audioBytes,
                                    const ApeWaveFormatEx* format, std::intptr_t terminatingBytes) {
    if (header == nullptr || format == nullptr) return kApeErrorInvalidFunctionParameters;
    // The RIFF size leaves out its own 8-byte chunk head: 4 bytes of "WAVE", 24 of the format
    // chunk and 8 of the data chunk's head make 36. With 1000 audio bytes and 20 after them it is
    // 1056.
    const std::int64_t riffBytes = 36 + std::int64_t(audioBytes) + std::int64_t(terminatingBytes);
    // The limit on the RIFF size also bounds audioBytes, so both casts to 32 bits below lose
    // nothing.
    if (audioBytes < 0 || terminatingBytes < 0 || riffBytes > 0xFFFFFFFF)
        return kApeErrorBadParameter;
    // Copies the four letters without the string's terminator, here and for the other tags.
    std::memcpy(header->riff, "RIFF", 4);
    header->riffBytes = std::uint32_t(riffBytes);
    std::memcpy(header->wave, "WAVE", 4);
    std::memcpy(header->fmt, "fmt ", 4);
    // The size of the six format fields that follow; cbSize is not part of this header.
    header->formatBytes = 16;
    header->formatTag = format->wFormatTag;
    header->channels = format->nChannels;
    header->samplesPerSec = format->nSamplesPerSec;
    header->avgBytesPerSec = format->nAvgBytesPerSec;
    header->blockAlign = format->nBlockAlign;
    header->bitsPerSample = format->wBitsPerSample;
    std::memcpy(header->data, "data", 4);
    // The terminating bytes are left out: they belong to the RIFF chunk but not to the audio data.
    header->dataBytes = std::uint32_t(audioBytes);
    return kApeSuccess;
}
}

namespace ape {

int CompressFileInPlace(const char16_t* input, const char16_t* output, int level,
                        ApeProgress* progress) {
    return Guarded([&] {
        // Same checks, progress and error codes as CompressFileW2; only the placement differs, so
        // a failure or a stop can leave an unfinished file at the path.
        return Compress(WidePath(input).get(), WidePath(output).get(), level, Reporter(progress),
                        Placement::kInPlace);
    });
}

int ConvertFileInPlace(const char16_t* input, const char16_t* output, int level,
                       ApeProgress* progress) {
    return Guarded([&] {
        // The placement concerns the output only; the input is still opened and decoded as in
        // ConvertFileW2.
        return Convert(WidePath(input).get(), WidePath(output).get(), level, Reporter(progress),
                       Placement::kInPlace);
    });
}

}  // namespace ape
