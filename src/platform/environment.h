// The process environment.
#pragma once

#include <string>

namespace platform {

// Sets `name` to `value` for this process and the children it starts.
bool SetEnvironmentVariable(const std::string& name, const std::string& value);

}  // namespace platform
