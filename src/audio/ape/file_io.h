// Whole-file reading and writing with the standard library.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "audio/ape/error.h"

namespace ape {

Error ReadWholeFile(const char* path, std::vector<std::uint8_t>& bytes);
Error WriteWholeFile(const char* path, std::span<const std::span<const std::uint8_t>> pieces);

}  // namespace ape
