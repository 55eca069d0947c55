// Case-insensitive comparison of automation names (member, parameter and field names).
#pragma once

#include <string_view>

namespace com {

// The simple lower-case form of one UTF-16 unit: ASCII, Latin-1, Latin Extended-A, Greek and
// Cyrillic capitals fold to their small letters; every other unit stays as it is.
char16_t FoldCase(char16_t c);

// True when the names are equal after FoldCase of every unit.
bool NamesEqual(std::u16string_view a, std::u16string_view b);

// True when `name` begins with `prefix`, compared as NamesEqual does.
bool StartsWithName(std::u16string_view name, std::u16string_view prefix);

}  // namespace com
