// The C interface of the Monkey's Audio SDK, on our codec. Paths are UTF-8 in the plain forms and
// UTF-16 in the forms ending in W or W2. Each function returns 0 on success and one of the error
// codes below otherwise.
//
// Progress: the percentage pointer receives whole percent (0 to 100), the callback function and
// the callback object thousandths of a percent (0 to 100000). A non-zero kill flag, or a non-zero
// answer from the object's Kill(), stops the work with kApeErrorUserStoppedProcessing; nothing is
// written to the output path then (an existing file there is left as it was).
#pragma once

#include <cstdint>

extern "C" {

// Exported from the module: under these plain names here, under the standard call's decorated
// names on Windows ("_CompressFile@24"), which the module's export list gives them, as the SDK
// has them there.
#if defined(_WIN32)
#define MURAVEL_APE_EXPORT
#define MURAVEL_APE_CALL __stdcall
#else
#define MURAVEL_APE_EXPORT __attribute__((visibility("default")))
#define MURAVEL_APE_CALL
#endif

// Error codes, with the SDK's numbers.
enum : int {
    kApeSuccess = 0,
    kApeErrorIoRead = 1000,
    kApeErrorIoWrite = 1001,
    kApeErrorInvalidInputFile = 1002,
    kApeErrorInvalidChecksum = 1009,
    kApeErrorDecompressingFrame = 1010,
    kApeErrorInvalidFunctionParameters = 1012,
    kApeErrorUnsupportedFileType = 1013,
    kApeErrorUnsupportedFileVersion = 1014,
    kApeErrorInsufficientMemory = 2000,
    kApeErrorUserStoppedProcessing = 4000,
    kApeErrorBadParameter = 5000,
    kApeErrorUndefined = -1,
};

using ApeProgressCallback = void(MURAVEL_APE_CALL*)(int thousandthsOfPercent);

// The progress object of the W2 forms: told the progress in thousandths of a percent, and asked
// after each step whether to stop (non-zero stops).
struct ApeProgress {
    virtual void Progress(int thousandthsOfPercent) = 0;
    virtual int Kill() = 0;

  protected:
    ~ApeProgress() = default;
};

#pragma pack(push, 1)
// The format block of a WAV file's "fmt " chunk, 18 bytes.
struct ApeWaveFormatEx {
    std::uint16_t wFormatTag;
    std::uint16_t nChannels;
    std::uint32_t nSamplesPerSec;
    std::uint32_t nAvgBytesPerSec;
    std::uint16_t nBlockAlign;
    std::uint16_t wBitsPerSample;
    std::uint16_t cbSize;
};
#pragma pack(pop)

// The canonical 44-byte RIFF/WAVE header of a PCM file.
struct ApeWaveHeader {
    char riff[4];
    std::uint32_t riffBytes;
    char wave[4];
    char fmt[4];
    std::uint32_t formatBytes;
    std::uint16_t formatTag;
    std::uint16_t channels;
    std::uint32_t samplesPerSec;
    std::uint32_t avgBytesPerSec;
    std::uint16_t blockAlign;
    std::uint16_t bitsPerSample;
    char data[4];
    std::uint32_t dataBytes;
};
static_assert(sizeof(ApeWaveHeader) == 44);

MURAVEL_APE_EXPORT int MURAVEL_APE_CALL CompressFile(const char* input, const char* output,
                                                     int level, int* percentageDone,
                                                     ApeProgressCallback callback, int* killFlag);
MURAVEL_APE_EXPORT int MURAVEL_APE_CALL CompressFileW(const char16_t* input, const char16_t* output,
                                                      int level, int* percentageDone,
                                                      ApeProgressCallback callback, int* killFlag);
MURAVEL_APE_EXPORT int MURAVEL_APE_CALL CompressFileW2(const char16_t* input,
                                                       const char16_t* output, int level,
                                                       ApeProgress* progress);

MURAVEL_APE_EXPORT int MURAVEL_APE_CALL DecompressFile(const char* input, const char* output,
                                                       int* percentageDone,
                                                       ApeProgressCallback callback, int* killFlag);
MURAVEL_APE_EXPORT int MURAVEL_APE_CALL DecompressFileW(const char16_t* input,
                                                        const char16_t* output, int* percentageDone,
                                                        ApeProgressCallback callback,
                                                        int* killFlag);
MURAVEL_APE_EXPORT int MURAVEL_APE_CALL DecompressFileW2(const char16_t* input,
                                                         const char16_t* output,
                                                         ApeProgress* progress);

// Re-encodes a Monkey's Audio file at another level.
MURAVEL_APE_EXPORT int MURAVEL_APE_CALL ConvertFile(const char* input, const char* output,
                                                    int level, int* percentageDone,
                                                    ApeProgressCallback callback, int* killFlag);
MURAVEL_APE_EXPORT int MURAVEL_APE_CALL ConvertFileW(const char16_t* input, const char16_t* output,
                                                     int level, int* percentageDone,
                                                     ApeProgressCallback callback, int* killFlag);
MURAVEL_APE_EXPORT int MURAVEL_APE_CALL ConvertFileW2(const char16_t* input, const char16_t* output,
                                                      int level, ApeProgress* progress);

// A quick verify compares the stored MD5 only; a full one also decodes every frame against its
// CRC.
MURAVEL_APE_EXPORT int MURAVEL_APE_CALL VerifyFileW(const char16_t* input, int* percentageDone,
                                                    ApeProgressCallback callback, int* killFlag,
                                                    bool quickVerify);
MURAVEL_APE_EXPORT int MURAVEL_APE_CALL VerifyFileW2(const char16_t* input, ApeProgress* progress,
                                                     bool quickVerify);

// PCM format block; refuses rates of 0, sizes other than 8/16/24/32 bits and 0 or over 32
// channels.
MURAVEL_APE_EXPORT int MURAVEL_APE_CALL FillWaveFormatEx(ApeWaveFormatEx* format, int sampleRate,
                                                         int bitsPerSample, int channels);
// `terminatingBytes` is what follows the data chunk, counted in the RIFF size. The sizes are
// pointer-sized, as in the SDK.
MURAVEL_APE_EXPORT int MURAVEL_APE_CALL FillWaveHeader(ApeWaveHeader* header,
                                                       std::intptr_t audioBytes,
                                                       const ApeWaveFormatEx* format,
                                                       std::intptr_t terminatingBytes);
}

namespace ape {

// CompressFileW2 and ConvertFileW2 for a caller that writes its outputs under names of its own
// and puts them in place itself: `output` (a file it made) is written in place. On failure or a
// stop it holds what was written, for the caller to remove; a killed process leaves no name but
// the caller's. Not exported.
int CompressFileInPlace(const char16_t* input, const char16_t* output, int level,
                        ApeProgress* progress);
int ConvertFileInPlace(const char16_t* input, const char16_t* output, int level,
                       ApeProgress* progress);

}  // namespace ape
