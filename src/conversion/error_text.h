// Which console texts of the converter tool become which error codes.
#pragma once

#include <cstddef>
#include <optional>

#include "muravel/enums.h"

// The code of a chunk of console text that holds a recognised error, read up to its first zero
// byte: ORV_CONVERTER_ERROR_INVALID_PRESET for an encoder that could not be opened with the given
// parameters; for a file the tool could not open or write (no such file, permission denied, a
// directory, no space left, a read-only file system) ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME,
// or the input's code (UNDEFINED_INPUT_FILE, OPEN_FAILED, INVALID_INPUT_FILE_NAME) when the text
// says it is the input; ORV_CONVERTER_ERROR_DECODE_FAILED for a decoding error or an input the
// tool cannot read as media. The encoder failure wins over the file texts, and those over
// decoding errors.
std::optional<TORVConverterErrorCode> ClassifyErrorText(const char* chunk, std::size_t length);
