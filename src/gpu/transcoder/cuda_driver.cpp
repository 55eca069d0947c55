#include "gpu/transcoder/cuda_driver.h"

#include "platform/dynamic_library.h"

namespace cuda_transcoder {

namespace {

// The driver's file name and calling convention differ by platform; nothing else of it does.
#if defined(_WIN32)
constexpr const char* kDriverFile = "nvcuda.dll";
#define MURAVEL_CUDA_API __stdcall
#else
constexpr const char* kDriverFile = "libcuda.so.1";
#define MURAVEL_CUDA_API
#endif

using CuInit = int MURAVEL_CUDA_API(unsigned int flags);
using CuDeviceGet = int MURAVEL_CUDA_API(int* device, int ordinal);
using CuDeviceGetName = int MURAVEL_CUDA_API(char* name, int length, int device);

// Loaded once and kept: the driver starts threads of its own once initialised, and libavcodec
// holds it too while an NVENC encoder is open. The driver is the system's: it is taken from the
// system's directory only, never from beside the module, where a file of its name could be put.
const platform::DynamicLibrary* Driver() {
    static const platform::DynamicLibrary* const driver =
        platform::DynamicLibrary::LoadSystem(kDriverFile).release();
    return driver;
}

}  // namespace

bool CudaDriverPresent() { return Driver() != nullptr; }

std::optional<std::string> CudaDeviceName() {
    const platform::DynamicLibrary* const driver = Driver();
    if (!driver) return std::nullopt;
    auto* init = driver->Lookup<CuInit>("cuInit");
    auto* get = driver->Lookup<CuDeviceGet>("cuDeviceGet");
    auto* getName = driver->Lookup<CuDeviceGetName>("cuDeviceGetName");
    if (!init || !get || !getName) return std::nullopt;
    int device = 0;
    char name[256] = {};
    if (init(0) != 0 || get(&device, 0) != 0 || getName(name, sizeof(name) - 1, device) != 0)
        return std::nullopt;
    return std::string(name);
}

}  // namespace cuda_transcoder
