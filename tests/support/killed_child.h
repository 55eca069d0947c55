// A child program that says "ready" once it is in the middle of its work, killed then as a host
// can be killed: what it was writing stays behind.
#pragma once

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/process.h"

namespace fixtures {

// Starts `program` with `arguments` and kills it once it has said "ready"; its process id, or 0
// when it ended or failed before.
inline int KilledOnceReady(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments) {
    auto child = platform::ChildProcess::Start(program, arguments);
    if (!child) return 0;
    std::string said;
    char c = 0;
    // A line of text: "\r\n" ends it on Windows.
    while (said.size() < 7 && (said.empty() || said.back() != '\n')) {
        const platform::OutputChunk chunk = child->ReadOutput(&c, 1);
        if (chunk.ended) break;
        if (chunk.bytes == 1)
            said += c;
        else
            child->AwaitOutput(std::chrono::milliseconds(100));
    }
    child->Kill();
    child->Wait();
    return said == "ready\n" || said == "ready\r\n" ? child->Id() : 0;
}

// The names of the files in `directory`.
inline std::set<std::string> FilesIn(const std::filesystem::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        if (entry.is_regular_file()) names.insert(entry.path().filename().string());
    return names;
}

}  // namespace fixtures
