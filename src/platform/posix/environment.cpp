/*
 * Reads and changes the process environment through the C library; values are copied out because a
 * later change may invalidate getenv's pointer.
 */
#include "platform/environment.h"

#include <cstdlib>

namespace platform {

bool SetEnvironmentVariable(const std::string& name, const std::string& value) {
    // The 1 replaces an existing value; an empty name or one containing '=' makes the call fail.
    return ::setenv(name.c_str(), value.c_str(), 1) == 0;
}

std::optional<std::string> EnvironmentVariable(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

}  // namespace platform
