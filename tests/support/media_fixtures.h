// Small media files made with the real ffmpeg, shared by the tests of a build: each file is made
// once (in $MURAVEL_FIXTURE_DIR) and reused by the test programs that ask for it afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace fixtures {

// The path of the fixture `name`, made by running ffmpeg with `arguments` (the output file is
// appended) when it does not exist yet. Fails the calling test when ffmpeg fails.
std::filesystem::path Media(const std::string& name, const std::string& arguments);

// Runs a command through the shell (cmd.exe on Windows); returns its standard output, and its
// exit status in `status`.
std::string Run(const std::string& command, int* status = nullptr);

// Variables for one command alone, name and value.
using TEnvironment = std::vector<std::pair<std::string, std::string>>;

// Runs a command as Run does with `environment` added to its variables: before the command in the
// shell; on Windows, whose shell has no such form, in this program's own environment while the
// command runs (its children inherit it), and restored afterwards.
std::string Run(const TEnvironment& environment, const std::string& command, int* status = nullptr);

// The variable naming the directory of temporary files: TMPDIR, TMP on Windows.
const char* TempDirectoryVariable();

// Quotes a path for the shell.
std::string Quoted(const std::filesystem::path& path);

// The start of a command that runs the real tool `name` ("ffmpeg", "ffprobe", "lame"): the name,
// found along PATH; on Windows the tool's program beside the component in $MURAVEL_BIN_DIR,
// quoted, which is where the Windows build puts the tools.
std::string Tool(const std::string& name);
// The tool's program file; empty when there is none.
std::filesystem::path ToolPath(const std::string& name);

}  // namespace fixtures
