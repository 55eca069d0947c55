// Our temporary files' names tell their owner; what ended owners left is removed.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "platform/process_identity.h"

namespace platform {

// Deletes the files in `directory` whose names have the temporary form with exactly `head` as
// prefix (an extension appended or not) and whose owner has ended; never `self`'s.
std::size_t RemoveStaleFilesOf(const std::filesystem::path& directory, std::string_view head,
                               const ProcessIdentity& self);

// Creates `path` if no file of that name exists. True on success; otherwise `exists` tells
// whether the name was taken, and `error` why it failed.
bool CreateNewFile(const std::filesystem::path& path, bool& exists, std::error_code& error);

}  // namespace platform
