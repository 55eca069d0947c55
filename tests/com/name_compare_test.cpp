// Case-insensitive comparison of automation names.

#include "com/name_compare.h"

#include <gtest/gtest.h>

namespace {

// Checks that names compare equal without regard to case in Latin, Greek and Cyrillic, one UTF-16
// unit against one, and that the prefix test folds case in the same way.
TEST(NamesEqual, FoldsSimpleCaseAcrossScripts) {
    struct Row {
        const char16_t* a;
        const char16_t* b;
        bool equal;
    };
    // Length counts: a trailing space or a missing letter makes names differ, and ß does not match
    // SS.
    const Row rows[] = {
        {u"GetTimeProcessedEx", u"gettimeprocessedex", true},
        {u"get_Duration", u"GET_DURATION", true},
        {u"Save", u"Save ", false},
        {u"Save", u"Sav", false},
        {u"ÄPFEL", u"äpfel", true},
        {u"ÞORN", u"þorn", true},
        {u"×", u"÷", false},  // the multiplication sign has no small form
        {u"ŁÓDŹ", u"łódź", true},
        {u"ĹŇ", u"ĺň", true},
        {u"Ÿ", u"ÿ", true},
        {u"ΣΟΦΙΑ", u"σοφια", true},
        {u"ПРИВЕТ", u"привет", true},
        {u"ЁЖ", u"ёж", true},
        {u"straße", u"STRASSE", false},  // simple folding: one unit for one
        {u"İ", u"i", false},
        {u"", u"", true},
    };
    for (const Row& row : rows) EXPECT_EQ(com::NamesEqual(row.a, row.b), row.equal);
    EXPECT_TRUE(com::StartsWithName(u"PUT_Title", u"put_"));
    // A name shorter than the prefix does not match, even if it agrees as far as it goes.
    EXPECT_FALSE(com::StartsWithName(u"pu", u"put_"));
}

}  // namespace
