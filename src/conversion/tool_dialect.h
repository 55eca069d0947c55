// Which generation of the converter tool's command line to speak. The classic dialect is the
// one of the tool's 0.x releases; the current dialect is that of FFmpeg 4 and later.
#pragma once

#include <optional>
#include <string_view>

namespace conversion {

enum class ToolDialect { Classic, Current };

// The dialect from the first line of "<tool> -version", e.g. "ffmpeg version 5.1.9-0+deb12u1
// Copyright ...": a release whose major version is below 1 speaks the classic dialect; later
// releases, git builds ("N-12345-gabc", "git-...") and anything unparsable speak the current one.
ToolDialect DialectFromVersionLine(std::string_view firstLine);

// A host's explicit choice: "classic" or "current" in any letter case, surrounding blanks
// allowed; anything else is no choice.
std::optional<ToolDialect> DialectOverride(std::wstring_view value);

}  // namespace conversion
