// The early-bound half of invoke_cost: the Duration property through IVideoConverter's vtable,
// compiled against the public headers (whose COM types would clash with the system's headers in
// the other half).
#include <chrono>

#include "muravel/guids.h"
#include "muravel/interfaces.h"

// Nanoseconds per get_Duration call over `calls` calls on the object `unknown`; negative when
// the interface or a call fails.
double EarlyBoundNanosecondsPerCall(void* unknown, int calls) {
    IVideoConverter* conv = nullptr;
    if (static_cast<IUnknown*>(unknown)->QueryInterface(IID_IVideoConverter,
                                                        reinterpret_cast<void**>(&conv)) != 0)
        return -1;
    double sum = 0, value = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) {
        if (conv->get_Duration(&value) != 0) {
            conv->Release();
            return -1;
        }
        sum += value;
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    conv->Release();
    if (sum < 0) return -1;  // keeps the calls
    return std::chrono::duration<double, std::nano>(elapsed).count() / calls;
}
