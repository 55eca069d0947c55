// Files made beside a target so that one rename can put them in its place.
#pragma once

#include <filesystem>
#include <optional>
#include <system_error>

namespace platform {

// Creates a new, empty file in the directory of `target` (the current directory for a bare
// name), hidden and named after it with the target's extension kept last, so that tools that
// choose a format by extension choose the same one, and naming this process as its owner like
// a temporary file: "dir/.movie.part-4711-389211-0A1F.tmp.mp4" for "dir/movie.mp4". Files of
// that form beside the same target whose owner has ended are removed first. Nullopt when no
// file could be made there; `error` (when given) says why.
std::optional<std::filesystem::path> CreateFileBeside(const std::filesystem::path& target,
                                                      std::error_code* error = nullptr);

// Renames `from` to `to` in one step, replacing an existing `to`; both on one file system.
bool ReplaceFile(const std::filesystem::path& from, const std::filesystem::path& to,
                 std::error_code* error = nullptr);

}  // namespace platform
