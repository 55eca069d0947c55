// Run-time binding of the GPU transcoding library. The library is optional: where it (or one of
// its functions) cannot be found, the GPU counts as unavailable and the calls do nothing.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "gpu/cuda_transcoder.h"

namespace platform {
class DynamicLibrary;
}

namespace gpu {

// One binding of the library, loaded when constructed.
class CCudaLibrary {
  public:
    // The platform's file name of the library ("libCudaTranscoder.so" here).
    static std::string DefaultFileName();

    // Loads `file`; a bare name is looked for in the library search directory first.
    explicit CCudaLibrary(const std::filesystem::path& file = DefaultFileName());
    ~CCudaLibrary();
    CCudaLibrary(const CCudaLibrary&) = delete;
    CCudaLibrary& operator=(const CCudaLibrary&) = delete;

    bool IsLoaded() const { return m_library != nullptr; }
    // The loader's reason when the library could not be loaded.
    const std::string& LoadError() const { return m_loadError; }

    // False when the library or the function is absent.
    bool IsCUDAAvailable() const;
    // False, and `transcoder` untouched, when the library or the function is absent.
    bool CreateCUDATranscoder(IVideoTranscoder** transcoder) const;
    // False, and `info` untouched, when the library or the function is absent.
    bool GetCUDAInfo(IVideoTranscoder* transcoder, TCUDAInfo* info) const;
    // Hands the transcoder (null or not) back to the library; nothing when it is absent.
    void FreeCUDATranscoder(IVideoTranscoder* transcoder) const;

  private:
    std::string m_loadError;  // before m_library, which the constructor fills it from
    std::unique_ptr<platform::DynamicLibrary> m_library;
    IsCUDAAvailableFunc m_isAvailable = nullptr;
    CreateCUDATranscoderFunc m_create = nullptr;
    GetCUDAInfoFunc m_getInfo = nullptr;
    FreeCUDATranscoderFunc m_free = nullptr;
};

// The process-wide binding, loaded by the default name on first use (so after the component
// has set the library search directory) and kept for the life of the process.
const CCudaLibrary& CudaLibrary();

// The library's functions through the process-wide binding.
bool IsCUDAAvailable();
bool CreateCUDATranscoder(IVideoTranscoder** transcoder);
bool GetCUDAInfo(IVideoTranscoder* transcoder, TCUDAInfo* info);
void FreeCUDATranscoder(IVideoTranscoder* transcoder);

}  // namespace gpu
