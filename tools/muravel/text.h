// Text between the terminal (UTF-8) and the component (BSTR, UTF-16).
#pragma once

#include <string>
#include <string_view>

#include "host/program_support.h"

namespace muravel_cli {

com::CBstr ToBstr(std::string_view utf8);
std::string FromBstr(BSTR text);

}  // namespace muravel_cli
