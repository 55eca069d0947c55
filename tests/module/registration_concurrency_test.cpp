// Registrations and unregistrations in rival processes (`muravel register` / `unregister`) on one
// registry: each runs wholly before or after the others, so the registry ends, and is seen by a
// reader meanwhile, either fully registered or fully unregistered, never a mix.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "module_host.h"
#include "platform/process.h"

namespace fs = std::filesystem;
using module_test::ClassesRootLines;

namespace {

fs::path Program() {
    return module_test::BuiltModule().parent_path() / platform::ExecutableFileName("muravel");
}

// One `muravel <verb>` on `registry`, started.
std::unique_ptr<platform::ChildProcess> Start(const fs::path& registry, const char* verb) {
    platform::ChildProcessOptions options;
    options.environment = {"MURAVEL_REGISTRY=" + registry.string()};
    std::error_code error;
    auto child = platform::ChildProcess::Start(Program(), {verb}, options, &error);
    EXPECT_TRUE(child) << Program() << ": " << error.message();
    return child;
}

// Waits for the child's end; its exit status (-1 when it did not start or end), and its console
// text added to `text`.
int Finish(platform::ChildProcess* child, std::string& text) {
    if (!child) return -1;
    char buffer[4096];
    for (;;) {
        const bool ended =
            child->Wait(std::chrono::milliseconds(10)) != platform::WaitStatus::TimedOut;
        for (platform::OutputChunk chunk; (chunk = child->ReadOutput(buffer, sizeof buffer)).bytes;)
            text.append(buffer, chunk.bytes);
        if (ended) break;
    }
    const std::optional<std::uint32_t> code = child->ExitCode();
    return code ? static_cast<int>(*code) : -1;
}

// Runs one command alone; fails the calling test when it does not exit 0.
void RunAlone(const fs::path& registry, const char* verb) {
    std::string text;
    const auto child = Start(registry, verb);
    EXPECT_EQ(Finish(child.get(), text), 0) << text;
}

// Starts `each` registrations and as many unregistrations at once, alternately, and waits for
// them all; 0 when every one exits 0, else 1, with their texts in `errors`.
int RunRivals(const fs::path& registry, int each, std::string& errors) {
    std::vector<std::unique_ptr<platform::ChildProcess>> rivals;
    for (int i = 0; i < each; ++i)
        for (const char* verb : {"register", "unregister"}) rivals.push_back(Start(registry, verb));
    int status = 0;
    for (auto& rival : rivals)
        if (Finish(rival.get(), errors) != 0) status = 1;
    return status;
}

TEST(RegistrationConcurrencyTest, RivalProcessesLeaveTheRegistryRegisteredOrUnregistered) {
    module_test::CTempDirectory directory;
    // The two states a lone registration and a lone unregistration leave.
    const fs::path lone = directory.Path() / "lone";
    RunAlone(lone, "register");
    const std::vector<std::wstring> registered = ClassesRootLines(platform::Registry(lone));
    RunAlone(lone, "unregister");
    const std::vector<std::wstring> unregistered = ClassesRootLines(platform::Registry(lone));
    ASSERT_GT(registered.size(), unregistered.size());

    constexpr int kRounds = 20;
    constexpr int kEach = 4;
    int mixedEnds = 0;
    int mixedReads = 0;
    int reads = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const fs::path file = directory.Path() / ("registry-" + std::to_string(round));
        std::string errors;
        RunAlone(file, "register");
        ASSERT_EQ(ClassesRootLines(platform::Registry(file)), registered);

        std::atomic<bool> done{false};
        int exitStatus = -1;
        std::jthread rivals([&] {
            // The rivals are started and waited for by this thread: a child ends with the thread
            // that started it.
            exitStatus = RunRivals(file, kEach, errors);
            done = true;
        });
        // A host activating meanwhile reads the registry: it must find one state or the other.
        while (!done) {
            const std::vector<std::wstring> seen = ClassesRootLines(platform::Registry(file));
            ++reads;
            if (seen != registered && seen != unregistered) ++mixedReads;
        }
        rivals.join();
        EXPECT_EQ(exitStatus, 0) << errors;
        const std::vector<std::wstring> end = ClassesRootLines(platform::Registry(file));
        if (end != registered && end != unregistered) {
            ++mixedEnds;
            ADD_FAILURE() << "the registry holds " << end.size() << " lines: registered has "
                          << registered.size() << ", unregistered " << unregistered.size();
        }
    }
    EXPECT_EQ(mixedEnds, 0) << "of " << kRounds << " rounds";
    EXPECT_EQ(mixedReads, 0) << "of " << reads << " reads during the rounds";
}

}  // namespace
