// The names of temporary files and the owners they tell.
#include "platform/temp_file_name.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(TempFileNameTest, NamesTellTheirOwner) {
    EXPECT_EQ(TempFileName("orv", {4711, 389211}, 0x0A1F), "orv4711-389211-0A1F.tmp");
    EXPECT_EQ(TempFileName("ORV", {1, 0}, 0x1FFFF), "ORV1-0-FFFF.tmp");

    struct Case {
        const char* name;
        const char* prefix;
        std::optional<ProcessIdentity> owner;
    };
    const Case cases[] = {
        {"orv4711-389211-0A1F.tmp", "orv", ProcessIdentity{4711, 389211}},
        {"orv4711-389211-0A1F.tmp.wav", "orv", ProcessIdentity{4711, 389211}},
        {"ORV4294967295-9223372036854775807-FFFF.tmp", "ORV",
         ProcessIdentity{4294967295u, 9223372036854775807u}},
        {"orv4711-0-0000.tmp", "orv", ProcessIdentity{4711, 0}},
        {"4711-1-0000.tmp", "", ProcessIdentity{4711, 1}},
        {"orv4711-389211-0A1F.tmp", "ORV", std::nullopt},            // another prefix
        {"orv4711-389211-0A1F.tmp", "or", std::nullopt},             // so is a shorter one
        {"orvnotours.tmp", "orv", std::nullopt},                     // a name of someone else
        {"orv1A2B.tmp", "orv", std::nullopt},                        // the owner-less naming
        {"orv4711-0A1F.tmp", "orv", std::nullopt},                   // no start time
        {"orv0-1-0A1F.tmp", "orv", std::nullopt},                    // no process has id 0
        {"orv47114711471-1-0A1F.tmp", "orv", std::nullopt},          // more than ten digits
        {"orv4711-389211-0a1f.tmp", "orv", std::nullopt},            // lower-case digits
        {"orv4711-389211-0A1.tmp", "orv", std::nullopt},             // three digits
        {"orv4711-389211-0A1F0.tmp", "orv", std::nullopt},           // five digits
        {"orv4711-389211-0A1F.tmpx", "orv", std::nullopt},           // not ".tmp"
        {"orv4711-389211-0A1F.tmp.", "orv", std::nullopt},           // an empty extension
        {"orv4711-389211-0A1F.tmp.wav.part", "orv", std::nullopt},   // two extensions
        {"orv4711-389211-0A1F.tmp.waveforms", "orv", std::nullopt},  // a long one
        {"orv4711-389211-0A1F.tmp.w-v", "orv", std::nullopt},        // not letters and digits
        {"orv+4711-389211-0A1F.tmp", "orv", std::nullopt},
        {"orv", "orv", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ProcessIdentity> owner = TempFileOwner(c.name, c.prefix);
        ASSERT_EQ(owner.has_value(), c.owner.has_value());
        if (!owner) continue;
        EXPECT_EQ(owner->id, c.owner->id);
        EXPECT_EQ(owner->startTime, c.owner->startTime);
    }
}

}  // namespace
}  // namespace platform
