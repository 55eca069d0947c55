// The shared library the loader tests load by bare name. It carries its own copy of the platform
// code, as the component's module does, and reports what that copy thinks its module is.
#include <cstddef>
#include <cstring>
#include <string>

#include "platform/module_path.h"

extern "C" int platform_test_lib_answer() { return 42; }

// Copies the module path into `buffer` (truncated, zero-terminated); returns its full length.
extern "C" std::size_t platform_test_lib_module_path(char* buffer, std::size_t size) {
    const std::string path = platform::ModuleFilePath().string();
    if (size > 0) {
        const std::size_t count = path.size() < size ? path.size() : size - 1;
        std::memcpy(buffer, path.data(), count);
        buffer[count] = '\0';
    }
    return path.size();
}
