#include "audio/ape/sdk_functions.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <new>
#include <span>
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
    Reporter(int* percentage, ApeProgressCallback callback, int* kill)
        : percentage_(percentage), callback_(callback), kill_(kill) {}
    explicit Reporter(ApeProgress* object) : object_(object) {}

    // Reports `done` thousandths of a percent and says whether to stop.
    bool Report(int done) {
        if (percentage_ != nullptr) {
            std::atomic_ref<int>(*percentage_).store(done / 1000, std::memory_order_relaxed);
        }
        if (callback_ != nullptr) callback_(done);
        if (object_ != nullptr) object_->Progress(done);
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
    }
    return kApeErrorUndefined;
}

bool ValidLevel(int level) { return level >= 1000 && level <= 5000 && level % 1000 == 0; }

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string Narrow(const char16_t* text) {
    std::string out;
    for (const char16_t* p = text; *p != 0; ++p) {
        char32_t c = *p;
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(p[1]) - 0xDC00);
            ++p;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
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
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Writes the pieces, removing whatever a failed write left behind.
int Write(const char* path, std::span<const std::span<const std::uint8_t>> pieces) {
    if (ape::WriteWholeFile(path, pieces) == ape::Error::kNone) return kApeSuccess;
    std::error_code ignored;
    std::filesystem::remove(path, ignored);  // narrow paths are UTF-8 here
    return kApeErrorIoWrite;
}

int Read(const char* path, std::vector<std::uint8_t>& bytes) {
    return ape::ReadWholeFile(path, bytes) == ape::Error::kNone ? kApeSuccess : kApeErrorIoRead;
}

// Decodes every frame, reporting progress from `from` to `to` thousandths.
int DecodeFrames(ape::Decoder& decoder, Reporter& reporter, int from, int to,
                 std::vector<std::uint8_t>* pcm) {
    const std::uint32_t frames = decoder.Info().totalFrames;
    std::vector<std::uint8_t> scratch;
    for (std::uint32_t frame = 0; frame < frames; ++frame) {
        std::vector<std::uint8_t>& sink = pcm != nullptr ? *pcm : scratch;
        if (pcm == nullptr) scratch.clear();
        if (const ape::Error error = decoder.DecodeFrame(frame, sink); error != ape::Error::kNone)
            return CodeOf(error);
        const int done = from + int(std::int64_t(to - from) * (frame + 1) / frames);
        if (reporter.Report(done)) return kApeErrorUserStoppedProcessing;
    }
    return kApeSuccess;
}

// Encodes with progress from `from` to `to` thousandths, frame by frame.
int EncodeFrames(const ape::WavInput& input, int level, Reporter& reporter, int from, int to,
                 std::vector<std::uint8_t>& out) {
    ape::EncodeOptions options;
    options.progress = [&](std::uint32_t done, std::uint32_t total) {
        return reporter.Report(from + int(std::int64_t(to - from) * done / total));
    };
    return CodeOf(ape::Encode(input, level, out, options));
}

int Compress(const char* input, const char* output, int level, Reporter reporter) {
    if (input == nullptr || output == nullptr) return kApeErrorInvalidFunctionParameters;
    if (!ValidLevel(level)) return kApeErrorBadParameter;
    if (reporter.Report(0)) return kApeErrorUserStoppedProcessing;
    std::vector<std::uint8_t> wav;
    if (const int code = Read(input, wav); code != kApeSuccess) return code;
    ape::WavInput parsed;
    if (const ape::Error error = ape::ParseWav(wav, parsed); error != ape::Error::kNone)
        return CodeOf(error);
    // Reading is quick next to encoding: the frames take the progress up to just before the end,
    // which the written file completes.
    std::vector<std::uint8_t> ape;
    if (const int code = EncodeFrames(parsed, level, reporter, 0, kWhole - 1, ape);
        code != kApeSuccess)
        return code;
    if (reporter.Stopped()) return kApeErrorUserStoppedProcessing;
    const std::span<const std::uint8_t> pieces[] = {ape};
    if (const int code = Write(output, pieces); code != kApeSuccess) return code;
    reporter.Report(kWhole);
    return kApeSuccess;
}

int Decompress(const char* input, const char* output, Reporter reporter) {
    if (input == nullptr || output == nullptr) return kApeErrorInvalidFunctionParameters;
    if (reporter.Report(0)) return kApeErrorUserStoppedProcessing;
    std::vector<std::uint8_t> file;
    if (const int code = Read(input, file); code != kApeSuccess) return code;
    ape::Decoder decoder;
    if (const ape::Error error = decoder.Open(file); error != ape::Error::kNone)
        return CodeOf(error);
    std::vector<std::uint8_t> pcm;
    if (const int code = DecodeFrames(decoder, reporter, 0, kWhole - 1, &pcm); code != kApeSuccess)
        return code;
    const std::span<const std::uint8_t> pieces[] = {decoder.WavHeader(), pcm,
                                                    decoder.TerminatingData()};
    if (const int code = Write(output, pieces); code != kApeSuccess) return code;
    reporter.Report(kWhole);
    return kApeSuccess;
}

int Convert(const char* input, const char* output, int level, Reporter reporter) {
    if (input == nullptr || output == nullptr) return kApeErrorInvalidFunctionParameters;
    if (!ValidLevel(level)) return kApeErrorBadParameter;
    if (reporter.Report(0)) return kApeErrorUserStoppedProcessing;
    std::vector<std::uint8_t> file;
    if (const int code = Read(input, file); code != kApeSuccess) return code;
    ape::Decoder decoder;
    if (const ape::Error error = decoder.Open(file); error != ape::Error::kNone)
        return CodeOf(error);
    // The rebuilt WAV file goes through the same reader as a file on disk would.
    std::vector<std::uint8_t> wav(decoder.WavHeader().begin(), decoder.WavHeader().end());
    if (const int code = DecodeFrames(decoder, reporter, 0, kWhole / 2, &wav); code != kApeSuccess)
        return code;
    wav.insert(wav.end(), decoder.TerminatingData().begin(), decoder.TerminatingData().end());
    ape::WavInput parsed;
    if (const ape::Error error = ape::ParseWav(wav, parsed); error != ape::Error::kNone)
        return CodeOf(error);
    // Decoding took the first half; encoding, on several threads, takes the second.
    std::vector<std::uint8_t> ape;
    if (const int code = EncodeFrames(parsed, level, reporter, kWhole / 2, kWhole - 1, ape);
        code != kApeSuccess)
        return code;
    if (reporter.Stopped()) return kApeErrorUserStoppedProcessing;
    const std::span<const std::uint8_t> pieces[] = {ape};
    if (const int code = Write(output, pieces); code != kApeSuccess) return code;
    reporter.Report(kWhole);
    return kApeSuccess;
}

int Verify(const char* input, bool quick, Reporter reporter) {
    if (input == nullptr) return kApeErrorInvalidFunctionParameters;
    if (reporter.Report(0)) return kApeErrorUserStoppedProcessing;
    std::vector<std::uint8_t> file;
    if (const int code = Read(input, file); code != kApeSuccess) return code;
    ape::Decoder decoder;
    if (const ape::Error error = decoder.Open(file); error != ape::Error::kNone)
        return CodeOf(error);
    if (const ape::Error error = decoder.CheckMd5(); error != ape::Error::kNone)
        return CodeOf(error);
    if (!quick) {
        if (const int code = DecodeFrames(decoder, reporter, 0, kWhole, nullptr);
            code != kApeSuccess)
            return code;
    }
    reporter.Report(kWhole);
    return kApeSuccess;
}

// Null-safe conversion of a UTF-16 path for the narrow implementation.
struct WidePath {
    explicit WidePath(const char16_t* text) : valid(text != nullptr) {
        if (valid) utf8 = Narrow(text);
    }
    const char* get() const { return valid ? utf8.c_str() : nullptr; }
    bool valid;
    std::string utf8;
};

// No exception crosses the C interface: running out of memory is an error code like any other.
template <typename Work>
int Guarded(Work work) noexcept {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return kApeErrorInsufficientMemory;
    } catch (...) {
        return kApeErrorUndefined;
    }
}

}  // namespace

extern "C" {

int CompressFile(const char* input, const char* output, int level, int* percentageDone,
                 ApeProgressCallback callback, int* killFlag) {
    return Guarded([&] {
        return Compress(input, output, level, Reporter(percentageDone, callback, killFlag));
    });
}
int CompressFileW(const char16_t* input, const char16_t* output, int level, int* percentageDone,
                  ApeProgressCallback callback, int* killFlag) {
    return Guarded([&] {
        return Compress(WidePath(input).get(), WidePath(output).get(), level,
                        Reporter(percentageDone, callback, killFlag));
    });
}
int CompressFileW2(const char16_t* input, const char16_t* output, int level,
                   ApeProgress* progress) {
    return Guarded([&] {
        return Compress(WidePath(input).get(), WidePath(output).get(), level, Reporter(progress));
    });
}

int DecompressFile(const char* input, const char* output, int* percentageDone,
                   ApeProgressCallback callback, int* killFlag) {
    return Guarded(
        [&] { return Decompress(input, output, Reporter(percentageDone, callback, killFlag)); });
}
int DecompressFileW(const char16_t* input, const char16_t* output, int* percentageDone,
                    ApeProgressCallback callback, int* killFlag) {
    return Guarded([&] {
        return Decompress(WidePath(input).get(), WidePath(output).get(),
                          Reporter(percentageDone, callback, killFlag));
    });
}
int DecompressFileW2(const char16_t* input, const char16_t* output, ApeProgress* progress) {
    return Guarded([&] {
        return Decompress(WidePath(input).get(), WidePath(output).get(), Reporter(progress));
    });
}

int ConvertFile(const char* input, const char* output, int level, int* percentageDone,
                ApeProgressCallback callback, int* killFlag) {
    return Guarded([&] {
        return Convert(input, output, level, Reporter(percentageDone, callback, killFlag));
    });
}
int ConvertFileW(const char16_t* input, const char16_t* output, int level, int* percentageDone,
                 ApeProgressCallback callback, int* killFlag) {
    return Guarded([&] {
        return Convert(WidePath(input).get(), WidePath(output).get(), level,
                       Reporter(percentageDone, callback, killFlag));
    });
}
int ConvertFileW2(const char16_t* input, const char16_t* output, int level, ApeProgress* progress) {
    return Guarded([&] {
        return Convert(WidePath(input).get(), WidePath(output).get(), level, Reporter(progress));
    });
}

int VerifyFileW(const char16_t* input, int* percentageDone, ApeProgressCallback callback,
                int* killFlag, bool quickVerify) {
    return Guarded([&] {
        return Verify(WidePath(input).get(), quickVerify,
                      Reporter(percentageDone, callback, killFlag));
    });
}
int VerifyFileW2(const char16_t* input, ApeProgress* progress, bool quickVerify) {
    return Guarded([&] { return Verify(WidePath(input).get(), quickVerify, Reporter(progress)); });
}

int FillWaveFormatEx(ApeWaveFormatEx* format, int sampleRate, int bitsPerSample, int channels) {
    if (format == nullptr) return kApeErrorInvalidFunctionParameters;
    if (sampleRate <= 0 || channels <= 0 || channels > 32 || bitsPerSample <= 0 ||
        bitsPerSample > 32 || bitsPerSample % 8 != 0)
        return kApeErrorBadParameter;
    format->wFormatTag = 1;  // WAVE_FORMAT_PCM
    format->nChannels = std::uint16_t(channels);
    format->nSamplesPerSec = std::uint32_t(sampleRate);
    format->nBlockAlign = std::uint16_t(bitsPerSample / 8 * channels);
    format->nAvgBytesPerSec = format->nBlockAlign * format->nSamplesPerSec;
    format->wBitsPerSample = std::uint16_t(bitsPerSample);
    format->cbSize = 0;
    return kApeSuccess;
}

int FillWaveHeader(ApeWaveHeader* header, std::int64_t audioBytes, const ApeWaveFormatEx* format,
                   std::int64_t terminatingBytes) {
    if (header == nullptr || format == nullptr) return kApeErrorInvalidFunctionParameters;
    const std::int64_t riffBytes = 36 + audioBytes + terminatingBytes;
    if (audioBytes < 0 || terminatingBytes < 0 || riffBytes > 0xFFFFFFFF)
        return kApeErrorBadParameter;
    std::memcpy(header->riff, "RIFF", 4);
    header->riffBytes = std::uint32_t(riffBytes);
    std::memcpy(header->wave, "WAVE", 4);
    std::memcpy(header->fmt, "fmt ", 4);
    header->formatBytes = 16;
    header->formatTag = format->wFormatTag;
    header->channels = format->nChannels;
    header->samplesPerSec = format->nSamplesPerSec;
    header->avgBytesPerSec = format->nAvgBytesPerSec;
    header->blockAlign = format->nBlockAlign;
    header->bitsPerSample = format->wBitsPerSample;
    std::memcpy(header->data, "data", 4);
    header->dataBytes = std::uint32_t(audioBytes);
    return kApeSuccess;
}
}
