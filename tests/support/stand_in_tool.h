// A stand-in for a tool the component starts: one program, built for every platform
// (stand_in_tool.cpp), installed under the tool's name with a script of what to do appended to
// the copy. Tests write the script as lines of tab-separated fields; stand_in_tool.cpp lists the
// commands.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace stand_in {

// The end of an installed copy: the script, its length in this many decimal digits, the magic.
inline constexpr char kScriptMagic[] = "#muravel-stand-in-script";
inline constexpr std::size_t kScriptLengthDigits = 12;
// The status of a copy that has no script, or a script with an unknown command.
inline constexpr int kBadScriptStatus = 125;

// A path as the script writes it: UTF-8.
std::string Text(const std::filesystem::path& path);

// One line of a script from its fields.
std::string Line(const std::vector<std::string>& fields);

// Installs the stand-in as the program `path` (".exe" is added on Windows) doing `lines`, one
// command a line; replaces what was there. Returns the program's path. Fails the calling test
// when it cannot.
std::filesystem::path Install(const std::filesystem::path& path,
                              const std::vector<std::string>& lines);

// The stand-in installed as the tool `name` (e.g. "ffmpeg") in `dir`, answering "-version" with
// `versionLine` and then doing `lines`.
std::filesystem::path InstallTool(const std::filesystem::path& dir, const std::string& name,
                                  const std::string& versionLine,
                                  const std::vector<std::string>& lines);

}  // namespace stand_in
