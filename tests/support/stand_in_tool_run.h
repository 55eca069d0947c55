// What the stand-in tool needs of the system: running a program in its place with its own
// standard streams. One implementation a platform.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace stand_in {

// Runs `program` with `arguments` (UTF-8), standard input, output and error the caller's, and
// waits for it; its exit status, 128 + the signal number for a signal, 127 when it did not start.
int RunInheritingStreams(const std::filesystem::path& program,
                         const std::vector<std::string>& arguments);

// Starts `program` without arguments, with the caller's standard streams, tells `started` its
// process id, and waits for it; its exit status as RunInheritingStreams gives it.
int SpawnAndWait(const std::filesystem::path& program, const std::function<void(int)>& started);

// Starts `program` without arguments, with the caller's standard streams, and leaves it running;
// false when it did not start.
bool Start(const std::filesystem::path& program);

// Closes the system's handle of standard input, as a child that reads no more does.
void CloseStandardInput();
// The same for standard output and standard error.
void CloseStandardOutputs();

// Line ends as written, not translated (Windows); nothing elsewhere.
void UseBinaryStreams();

}  // namespace stand_in
