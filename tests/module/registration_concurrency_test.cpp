// Registrations and unregistrations in rival processes (`muravel register` / `unregister`) on one
// registry: each runs wholly before or after the others, so the registry ends, and is seen by a
// reader meanwhile, either fully registered or fully unregistered, never a mix.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "media_fixtures.h"
#include "module_host.h"

namespace fs = std::filesystem;
using fixtures::Quoted;
using module_test::ClassesRootLines;

namespace {

fs::path Program() { return module_test::BuiltModule().parent_path() / "muravel"; }

std::string Command(const fs::path& registry, const char* verb) {
    return "MURAVEL_REGISTRY=" + Quoted(registry) + " " + Quoted(Program()) + " " + verb;
}

// Runs one command alone; fails the calling test when it does not exit 0.
void RunAlone(const fs::path& registry, const char* verb) {
    int status = -1;
    const std::string text = fixtures::Run(Command(registry, verb) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << text;
}

// A shell that starts `each` registrations and as many unregistrations in the background,
// alternately, and exits non-zero when any of them does.
std::string RivalsScript(const fs::path& registry, int each, const fs::path& errors) {
    std::string script = "pids=''; ";
    for (int i = 0; i < each; ++i) {
        for (const char* verb : {"register", "unregister"}) {
            script += Command(registry, verb) + " >/dev/null 2>>" + Quoted(errors) +
                      " & pids=\"$pids $!\"; ";
        }
    }
    return script + "s=0; for p in $pids; do wait $p || s=1; done; exit $s";
}

std::string FileText(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
        const fs::path errors = directory.Path() / ("errors-" + std::to_string(round));
        RunAlone(file, "register");
        ASSERT_EQ(ClassesRootLines(platform::Registry(file)), registered);

        std::atomic<bool> done{false};
        int exitStatus = -1;
        std::jthread rivals([&] {
            exitStatus = std::system(RivalsScript(file, kEach, errors).c_str());
            done = true;
        });
        // A host activating meanwhile reads the registry: it must find one state or the other.
        while (!done) {
            const std::vector<std::wstring> seen = ClassesRootLines(platform::Registry(file));
            ++reads;
            if (seen != registered && seen != unregistered) ++mixedReads;
        }
        rivals.join();
        EXPECT_EQ(exitStatus, 0) << FileText(errors);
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
