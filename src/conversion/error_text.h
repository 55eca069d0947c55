// Which console texts of the converter tool become which error codes.
#pragma once

#include <cstddef>
#include <optional>

#include "muravel/enums.h"

// The code of a chunk of console text that holds a recognised error, read up to its first zero
// byte: ORV_CONVERTER_ERROR_INVALID_PRESET for an encoder that could not be opened with the given
// parameters, ORV_CONVERTER_ERROR_DECODE_FAILED for a decoding error. A chunk that holds both is
// an encoder failure.
std::optional<TORVConverterErrorCode> ClassifyErrorText(const char* chunk, std::size_t length);
