/*
 * Lets several writers update one registry file at the same time, first as threads and then as
 * processes, and checks that no update is lost. Each writer runs its rounds through WriteRound or
 * the separate writer program. Afterwards a fresh Registry object reads the file and
 * ExpectAllWrites compares it with what all rounds together should have left. The writers must
 * have finished before that reading.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "platform/registry.h"
#include "platform/registry_writes.h"
#include "platform/scratch.h"

namespace platform {
namespace {

using platform_test::RoundName;
using platform_test::WriterKey;

// Every writer's every round is in the file, and the counter saw each transaction once.
void ExpectAllWrites(const Registry& registry, int writers, int rounds) {
    RegistryTree tree;
    ASSERT_EQ(registry.Read(tree), RegistryStatus::Ok) << registry.LastErrorText();
    // The writers share this counter, so a transaction overwritten by another would leave it
    // short: 6 writers of 30 rounds must give exactly 180.
    EXPECT_EQ(tree.GetValue(RegistryRoot::LocalMachine, platform_test::kSharedKey, L"Counter"),
              RegistryValue(static_cast<std::uint32_t>(writers * rounds)));
    for (int writer = 0; writer < writers; ++writer) {
        // The number of names is checked too, so that a stray value under a writer's key is
        // noticed.
        EXPECT_EQ(tree.ValueNames(RegistryRoot::LocalMachine, WriterKey(writer)).size(),
                  static_cast<std::size_t>(rounds))
            << "writer " << writer;
        for (int round = 0; round < rounds; ++round) {
            EXPECT_EQ(
                tree.GetValue(RegistryRoot::LocalMachine, WriterKey(writer), RoundName(round)),
                RegistryValue(L"\"written\"\n" + std::to_wstring(writer)));
        }
    }
}

TEST(RegistryConcurrencyTest, ThreadsWithTheirOwnRegistryObjectsLoseNothing) {
    platform_test::ScratchDir dir;
    const std::filesystem::path file = dir.Path() / "registry";
    constexpr int kWriters = 6;
    constexpr int kRounds = 30;
    // One list for each thread, so that they need no lock; they are read only after the threads
    // have ended.
    std::vector<RegistryStatus> failures[kWriters];
    {
        // The jthread destructors join at the end of this block, before the results are read.
        std::vector<std::jthread> threads;
        for (int writer = 0; writer < kWriters; ++writer) {
            // The writer number is captured by value because the loop goes on changing its
            // variable while the thread runs.
            threads.emplace_back([&, writer] {
                Registry registry(file);
                for (int round = 0; round < kRounds; ++round) {
                    const RegistryStatus status =
                        platform_test::WriteRound(registry, writer, round);
                    if (status != RegistryStatus::Ok) failures[writer].push_back(status);
                }
            });
        }
    }
    for (int writer = 0; writer < kWriters; ++writer) EXPECT_TRUE(failures[writer].empty());
    ExpectAllWrites(Registry(file), kWriters, kRounds);
}

TEST(RegistryConcurrencyTest, ProcessesWritingAtOnceLoseNothing) {
    platform_test::ScratchDir dir;
    // The test does not create the "nested" directory, so the writers start without it.
    const std::filesystem::path file = dir.Path() / "nested" / "registry";
    constexpr int kWriters = 5;
    constexpr int kRounds = 40;
#ifdef _WIN32
    // All writers run at once; each must succeed.
    std::vector<std::unique_ptr<ChildProcess>> children;
    for (int writer = 0; writer < kWriters; ++writer) {
        ChildProcessOptions options;
        options.redirectOutput = false;
        children.push_back(ChildProcess::Start(
            PLATFORM_REGISTRY_WRITER,
            {file.string(), std::to_string(writer), std::to_string(kRounds)}, options));
        ASSERT_TRUE(children.back());
    }
    for (auto& child : children) {
        ASSERT_EQ(child->Wait(), WaitStatus::Exited);
        EXPECT_EQ(child->ExitCode(), 0u);
    }
#else
    // One shell starts all writers in the background and fails when any of them fails.
    std::string script = "pids=''; for i in";
    for (int writer = 0; writer < kWriters; ++writer) script += " " + std::to_string(writer);
    // Each process id is collected and waited for singly, since a bare wait would hide the exit
    // codes. With 5 writers the loop runs over 0 1 2 3 4, and one failure makes the script exit
    // with 1.
    script += "; do '" PLATFORM_REGISTRY_WRITER "' '" + file.string() + "' $i " +
              std::to_string(kRounds) +
              " & pids=\"$pids $!\"; done; s=0; for p in $pids; do wait $p || s=1; done; exit $s";
    ASSERT_EQ(std::system(script.c_str()), 0) << script;
#endif
    ExpectAllWrites(Registry(file), kWriters, kRounds);
}

}  // namespace
}  // namespace platform
