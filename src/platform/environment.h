// The process environment.
#pragma once

#include <optional>
#include <string>

namespace platform {

// Sets `name` to `value` for this process and the children it starts.
bool SetEnvironmentVariable(const std::string& name, const std::string& value);

// The value of `name`, empty text when it is set to nothing; nothing when it is not set.
std::optional<std::string> EnvironmentVariable(const std::string& name);

}  // namespace platform
