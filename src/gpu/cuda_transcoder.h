// The binary interface of the GPU H.264 transcoding library (CudaTranscoder): its transcoder
// object, its two records and its four exported functions. Any library with these exports can
// stand behind it (ours is src/gpu/transcoder/); the component relies on nothing else.
#pragma once

#include <cstddef>
#include <cstdint>

// GPU description, filled by GetCUDAInfo into 260 bytes the caller provides.
struct TCUDAInfo {
    char szName[256];            // GPU name, zero-terminated single-byte text
    std::uint32_t nPerformance;  // the library's performance figure, compared with the CPU's
};
static_assert(offsetof(TCUDAInfo, szName) == 0);
static_assert(offsetof(TCUDAInfo, nPerformance) == 256);
static_assert(sizeof(TCUDAInfo) == 260);

// Encoder settings: 21 words, filled with the library's defaults by GetSettings, some of them
// overwritten by the GPU road and handed back with SetSettings. Words are known by index only.
struct TCUDASettings {
    static constexpr std::size_t kWordCount = 21;
    std::int32_t words[kWordCount];
};
static_assert(sizeof(TCUDASettings) == 84);

// The transcoder object the library creates. Operations are called through the vtable in this
// order; the object is destroyed by FreeCUDATranscoder, never through this interface.
struct IVideoTranscoder {
    virtual void SetOutputFile(const wchar_t* path) = 0;     // receives the encoded video
    virtual void SetInputFile(const wchar_t* path) = 0;      // the media file to transcode
    virtual void SetSettings(TCUDASettings* settings) = 0;   // settings for the next run
    virtual void GetSettings(TCUDASettings* settings) = 0;   // the current (default) settings
    virtual int Start() = 0;                                 // 0: started, runs on its own
    virtual void Stop() = 0;                                 // ends a run early
    virtual void GetProgressFraction(double* fraction) = 0;  // completed part, 0 to 1
    virtual int GetResult() = 0;                             // 0: the finished run succeeded
    virtual bool IsFinished() = 0;                           // the run has ended
};

// The library's exports, by these C names in the platform's default calling convention.
using IsCUDAAvailableFunc = bool (*)();                                    // a device is usable
using CreateCUDATranscoderFunc = bool (*)(IVideoTranscoder** transcoder);  // true when stored
using GetCUDAInfoFunc = bool (*)(IVideoTranscoder* transcoder, TCUDAInfo* info);
using FreeCUDATranscoderFunc = void (*)(IVideoTranscoder* transcoder);  // also with null
