// Appending narrow text (UTF-8 on every system) to a record's wide stream.
#pragma once

#include <cstddef>
#include <ostream>
#include <string_view>

namespace logs {

// Buffer size, terminator included, up to which a piece is widened without a heap allocation.
inline constexpr std::size_t kNarrowStackChars = 512;

// Undecodable bytes become U+FFFD. A longer piece whose buffer cannot be allocated is dropped.
void AppendNarrow(std::wostream& out, std::string_view text);

}  // namespace logs
