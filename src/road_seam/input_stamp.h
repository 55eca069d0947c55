// What Open saw of the input file: its size and the time it was last written. A run whose input
// no longer has them read a file that changed under it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

struct TInputStamp {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type written{};
    bool operator==(const TInputStamp&) const = default;
};

// The stamp of `file` now; nullopt when it is gone or cannot be looked at.
inline std::optional<TInputStamp> StampOf(const std::filesystem::path& file) {
    std::error_code error;
    TInputStamp stamp;
    stamp.size = std::filesystem::file_size(file, error);
    if (error) return std::nullopt;
    stamp.written = std::filesystem::last_write_time(file, error);
    if (error) return std::nullopt;
    return stamp;
}
