// Temporary files left by processes that were killed, and the ones that must stay.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "platform/files.h"
#ifdef _WIN32
#include "platform/process.h"
#endif
#include "platform/scratch.h"
#include "platform/unique_file.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using platform_test::ScratchDir;

std::set<std::string> Names(const fs::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

void Touch(const fs::path& path) { std::ofstream(path) << "x"; }

#ifdef _WIN32
using ChildId = int;

// A process id that nobody holds any more: a child that has ended, its handle closed.
ChildId EndedProcessId() {
    auto child = ChildProcess::Start(PLATFORM_TEST_CHILD, {"args"});
    if (!child) return 0;
    child->Wait();
    return child->Id();
}
#else
using ChildId = pid_t;

// A process id that nobody holds any more: a child that has ended and been reaped.
ChildId EndedProcessId() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

#endif

// The start time the names of this process carry, read from a name it makes.
std::string OwnStartTime(const fs::path& directory) {
    const std::optional<fs::path> file = CreateUniqueTempFile(directory, "zzz");
    if (!file) return {};
    std::smatch match;
    const std::string name = file->filename().string();
    const std::regex form("zzz" + std::to_string(platform_test::OwnProcessId()) +
                          "-([0-9]+)-[0-9A-F]{4}\\.tmp");
    fs::remove(*file);
    return std::regex_match(name, match, form) ? match[1].str() : std::string();
}

#ifdef _WIN32
// Has the child program do `what` with `target`, then kills it as a host can be killed: its
// files stay behind. The child's id, or 0 when it could not do it.
ChildId KilledChildThatLeft(const char* what, const fs::path& target) {
    auto child = ChildProcess::Start(PLATFORM_TEST_CHILD, {what, target.string()});
    if (!child) return 0;
    std::string said;
    char c = 0;
    while (said.size() < 6) {
        const OutputChunk chunk = child->ReadOutput(&c, 1);
        if (chunk.ended) break;
        if (chunk.bytes == 1)
            said += c;
        else
            child->AwaitOutput(std::chrono::milliseconds(100));
    }
    child->Kill();
    child->Wait();
    return said == "ready\n" ? child->Id() : 0;
}
#else
// Runs `leave` in a child process, which is then killed as a host can be: its files stay behind.
// The child's id, or 0 when `leave` failed or the child could not be made.
template <typename Leave>
ChildId KilledChildThatLeft(Leave leave) {
    int ready[2];
    if (::pipe(ready) != 0) return 0;
    const pid_t child = ::fork();
    if (child == 0) {
        const char done = leave() ? 1 : 0;
        (void)!::write(ready[1], &done, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char done = 0;
    const bool told = child > 0 && ::read(ready[0], &done, 1) == 1;
    ::close(ready[0]);
    if (child <= 0) return 0;
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    return told && done == 1 ? child : 0;
}

#endif

TEST(StaleTempFileTest, AKilledOwnersFilesGoWithTheNextNewFile) {
    ScratchDir dir;
#ifdef _WIN32
    const ChildId child = KilledChildThatLeft("leave-temp", dir.Path());
#else
    const ChildId child = KilledChildThatLeft([&] {
        // Both kinds the roads leave: the bare name, and the name with ".wav" appended.
        const std::optional<fs::path> bare = CreateUniqueTempFile(dir.Path(), "orv");
        const std::optional<fs::path> wav = CreateUniqueTempFile(dir.Path(), "orv");
        if (bare && wav) fs::rename(*wav, wav->string() + ".wav");
        return bare && wav;
    });
#endif
    ASSERT_GT(child, 0);
    const std::set<std::string> left = Names(dir.Path());
    ASSERT_EQ(left.size(), 2u);
    for (const std::string& name : left)
        EXPECT_TRUE(std::regex_match(
            name, std::regex("orv" + std::to_string(child) + "-[0-9]+-[0-9A-F]{4}\\.tmp(\\.wav)?")))
            << name;

    const std::optional<fs::path> mine = CreateUniqueTempFile(dir.Path(), "orv");
    ASSERT_TRUE(mine);
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{mine->filename().string()});
}

TEST(StaleTempFileTest, OnlyFilesOfEndedOwnersGo) {
    ScratchDir dir;
    const std::string self = std::to_string(platform_test::OwnProcessId());
    const std::string selfStart = OwnStartTime(dir.Path());
    ASSERT_FALSE(selfStart.empty());
    const std::string ended = std::to_string(EndedProcessId());
    const std::string anotherStart = std::to_string(std::stoull(selfStart) + 1);
    const std::optional<fs::path> live = CreateUniqueTempFile(dir.Path(), "orv");
    ASSERT_TRUE(live);
    fs::rename(*live, live->string() + ".wav");
    const std::string liveWav = live->filename().string() + ".wav";

    struct Case {
        std::string name;
        bool directory;
        bool stays;
    };
    const Case cases[] = {
        {liveWav, false, true},                                           // this process, running
        {"orvnotours.tmp", false, true},                                  // not our naming
        {"orv1A2B.tmp", false, true},                                     // the naming of before
        {"ORV" + ended + "-1-0A1F.tmp", false, true},                     // another prefix
        {"orv" + ended + "-1-0A1F.tmp.wav.part", false, true},            // not one extension
        {"orv" + ended + "-1-0A1F.tmp.directory", true, true},            // not a file
        {"orv" + ended + "-1-0A1F.tmp", false, false},                    // owner ended
        {"orv" + ended + "-1-0A1E.tmp.wav", false, false},                // owner ended, WAV stage
        {"orv" + self + "-" + anotherStart + "-0A1F.tmp", false, false},  // our id, reused
    };
    for (const Case& c : cases) {
        if (c.name == liveWav) continue;
        if (c.directory)
            fs::create_directory(dir.Path() / c.name);
        else
            Touch(dir.Path() / c.name);
    }

    const std::optional<fs::path> next = CreateUniqueTempFile(dir.Path(), "orv");
    ASSERT_TRUE(next);
    const std::set<std::string> left = Names(dir.Path());
    EXPECT_TRUE(left.count(next->filename().string()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(left.count(c.name), c.stays ? 1u : 0u);
    }
    EXPECT_EQ(left.size(), 1u + std::count_if(std::begin(cases), std::end(cases),
                                              [](const Case& c) { return c.stays; }));

    // The other prefix has its own turn.
    EXPECT_EQ(RemoveStaleTempFiles(dir.Path(), "ORV"), 1u);
    EXPECT_FALSE(fs::exists(dir.Path() / ("ORV" + ended + "-1-0A1F.tmp")));
    EXPECT_EQ(RemoveStaleTempFiles(dir.Path(), "orv"), 0u);
}

TEST(StaleTempFileTest, ADirectoryThatCannotBeReadChangesNothing) {
    ScratchDir dir;
    EXPECT_EQ(RemoveStaleTempFiles(dir.Path() / "absent", "orv"), 0u);
}

// The hidden files written beside an output carry their owner too: what a killed host left
// beside an output goes with the next file made beside the same output, and nothing else does.
TEST(StaleTempFileTest, AKilledOwnersFileBesideAnOutputGoesWithTheNextOne) {
    ScratchDir dir;
    const fs::path output = dir.Path() / "movie.mp4";
#ifdef _WIN32
    const ChildId child = KilledChildThatLeft("leave-beside", output);
#else
    const ChildId child = KilledChildThatLeft([&] { return CreateFileBeside(output).has_value(); });
#endif
    ASSERT_GT(child, 0);
    const std::set<std::string> left = Names(dir.Path());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(std::regex_match(
        *left.begin(),
        std::regex("\\.movie\\.part-" + std::to_string(child) + "-[0-9]+-[0-9A-F]{4}\\.tmp\\.mp4")))
        << *left.begin();

    // A file beside another output, one of a foreign form, and this process's own stay.
    const std::optional<fs::path> other = CreateFileBeside(dir.Path() / "other.mp4");
    ASSERT_TRUE(other);
    Touch(dir.Path() / ".movie.part-foreign.mp4");
    const std::optional<fs::path> first = CreateFileBeside(output);
    ASSERT_TRUE(first);
    const std::optional<fs::path> second = CreateFileBeside(output);
    ASSERT_TRUE(second);
    EXPECT_EQ(Names(dir.Path()),
              (std::set<std::string>{other->filename().string(), ".movie.part-foreign.mp4",
                                     first->filename().string(), second->filename().string()}));
}

}  // namespace
}  // namespace platform
