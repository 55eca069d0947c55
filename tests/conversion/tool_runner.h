// Running the real converter tool on an argument vector (never through a shell) and reading
// what it wrote with ffprobe.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace conversion_test {

struct TToolRun {
    int exitCode = -1;  // -1: the tool could not be started
    std::string output;
};

// Runs ffmpeg from PATH with `args` (quiet, no console input) in `workingDirectory` (empty: the
// test's own).
TToolRun RunFfmpeg(const std::vector<std::wstring>& args,
                   const std::filesystem::path& workingDirectory = {});

// ffprobe's format and streams of `file` as JSON; null when ffprobe cannot read it.
nlohmann::json Probe(const std::filesystem::path& file);

// A fresh empty directory for one test's outputs, removed by the destructor.
class CScratchDir {
  public:
    explicit CScratchDir(const std::string& name);
    ~CScratchDir();
    CScratchDir(const CScratchDir&) = delete;
    CScratchDir& operator=(const CScratchDir&) = delete;
    const std::filesystem::path& Path() const { return m_path; }

  private:
    std::filesystem::path m_path;
};

}  // namespace conversion_test
