/*
 * Checks that a scope object switches the calling thread's locale while it lives and puts back the
 * previous one when destroyed. Both tests record the starting name first and compare with it
 * later, rather than assuming what it is.
 */
#include "platform/thread_locale.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace platform {
namespace {

// A locale other than "C" that the platform has.
#ifdef _WIN32
constexpr const char* kOtherLocale = "de-DE";
#else
constexpr const char* kOtherLocale = "C.UTF-8";
#endif

TEST(ThreadLocaleTest, ScopesNestRestoreAndStayOnTheirThread) {
    const std::string before = ThreadLocaleName();
    {
        const CThreadLocaleScope other(kOtherLocale);
        ASSERT_TRUE(other.Active()) << kOtherLocale;
        const std::string otherName = ThreadLocaleName();
        EXPECT_NE(otherName, "C");
        std::string seenElsewhere;
        // Joining at once makes the captured string safe to read without a lock; a process-wide
        // switch would show up here.
        std::thread([&] { seenElsewhere = ThreadLocaleName(); }).join();
        EXPECT_EQ(seenElsewhere, before) << "another thread keeps its locale";
        {
            const CThreadLocaleScope system;
            EXPECT_TRUE(system.Active());
#ifdef _WIN32
            // The system's default, which a thread also starts with where the user has none.
            EXPECT_EQ(ThreadLocaleName(), seenElsewhere);
#else
            EXPECT_EQ(ThreadLocaleName(), "C");
#endif
        }
        EXPECT_EQ(ThreadLocaleName(), otherName);
    }
    EXPECT_EQ(ThreadLocaleName(), before);
}

TEST(ThreadLocaleTest, AnUnknownLocaleChangesNothing) {
    const std::string before = ThreadLocaleName();
    // Still alive at the comparison below, so that tests the failed switch itself, not a later
    // restore.
    const CThreadLocaleScope unknown("xx_NOWHERE.none");
    EXPECT_FALSE(unknown.Active());
    EXPECT_EQ(ThreadLocaleName(), before);
}

}  // namespace
}  // namespace platform
