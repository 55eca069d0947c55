// Small media files made with the real ffmpeg, shared by the tests of a build: each file is made
// once (in $MURAVEL_FIXTURE_DIR) and reused by the test programs that ask for it afterwards.
#pragma once

#include <filesystem>
#include <string>

namespace fixtures {

// The path of the fixture `name`, made by running ffmpeg with `arguments` (the output file is
// appended) when it does not exist yet. Fails the calling test when ffmpeg fails.
std::filesystem::path Media(const std::string& name, const std::string& arguments);

// Runs a command through the shell; returns its standard output, and its exit status in `status`.
std::string Run(const std::string& command, int* status = nullptr);

// Quotes a path for the shell.
std::string Quoted(const std::filesystem::path& path);

}  // namespace fixtures
