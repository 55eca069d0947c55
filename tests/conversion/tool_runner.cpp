/*
 * Runs ffmpeg as a child process and collects its output and exit code, turns ffprobe's report on
 * a media file into JSON, and ties a temporary directory to the life of an object.
 */
#include "conversion/tool_runner.h"

#include <array>
#include <chrono>
#include <random>
#include <thread>

#include "media_fixtures.h"
#include "platform/process.h"
#include "platform/text.h"

namespace conversion_test {

namespace fs = std::filesystem;

TToolRun RunFfmpeg(const std::vector<std::wstring>& args, const fs::path& workingDirectory) {
    TToolRun run;
    const fs::path tool = fixtures::ToolPath("ffmpeg");
    if (tool.empty()) return run;
    std::vector<std::string> narrow = {"-nostdin", "-hide_banner", "-loglevel", "error"};
    for (const std::wstring& arg : args) narrow.push_back(platform::WideToUtf8Lossy(arg));
    platform::ChildProcessOptions options;
    options.workingDirectory = workingDirectory;
    const auto child = platform::ChildProcess::Start(tool, narrow, options);
    if (!child) return run;
    std::array<char, 4096> buffer;
    // Output is drained before Wait, since a child blocked on a full pipe would not exit. Bytes
    // are tested before the end mark, so a chunk that carries both is kept.
    for (;;) {
        const platform::OutputChunk chunk = child->ReadOutput(buffer.data(), buffer.size());
        if (chunk.bytes > 0) {
            run.output.append(buffer.data(), chunk.bytes);
        } else if (chunk.ended) {
            break;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // The exit code stays -1 unless Wait reports Exited; an exit without a code becomes 255.
    if (child->Wait() == platform::WaitStatus::Exited)
        run.exitCode = static_cast<int>(child->ExitCode().value_or(255));
    return run;
}

nlohmann::json Probe(const fs::path& file) {
    int status = 0;
    const std::string text =
        fixtures::Run(fixtures::Tool("ffprobe") + " -v error -show_format -show_streams -of json " +
                          fixtures::Quoted(file),
                      &status);
    if (status != 0) return nullptr;
    // With exceptions off, malformed text gives a discarded value, not a null one.
    return nlohmann::json::parse(text, nullptr, false);
}

CScratchDir::CScratchDir(const std::string& name) {
    m_path = fs::temp_directory_path() /
             ("muravel-cmd-" + name + "-" + std::to_string(std::random_device{}()));
    fs::remove_all(m_path);
    fs::create_directories(m_path);
}

CScratchDir::~CScratchDir() {
    std::error_code error;
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    fs::remove_all(m_path, error);
}

}  // namespace conversion_test
