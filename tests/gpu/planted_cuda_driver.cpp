// A library that pretends to be the NVIDIA driver, planted where anyone could put a file: beside
// the host and in its current directory. Whoever loads it leaves a mark in the file that
// $MURAVEL_PLANTED_DRIVER_MARK names, so that a test sees that its code ran.
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

struct TMarkOnLoad {
    TMarkOnLoad() {
        if (const char* mark = std::getenv("MURAVEL_PLANTED_DRIVER_MARK")) {
            std::ofstream(mark) << "loaded\n";
        }
    }
} g_markOnLoad;

}  // namespace

#if defined(_WIN32)
#define PLANTED_API extern "C" __declspec(dllexport) int __stdcall
#else
#define PLANTED_API extern "C" __attribute__((visibility("default"))) int
#endif

// A driver that finds a device, were it believed.
PLANTED_API cuInit(unsigned int) { return 0; }
PLANTED_API cuDeviceGet(int* device, int) {
    *device = 0;
    return 0;
}
PLANTED_API cuDeviceGetName(char* name, int length, int) {
    if (length > 7) std::strcpy(name, "Planted");
    return 0;
}
