// The quoting of a Windows command line, checked on every platform (on Windows the child
// process tests also read it back through a real program).
#include "platform/windows_command_line.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(WindowsCommandLineTest, ArgumentsAreQuotedOnlyWhenTheyMustBe) {
    struct Case {
        std::u16string_view argument, quoted;
    };
    const Case cases[] = {
        {u"plain", u"plain"},
        {u"back\\slash", u"back\\slash"},  // no quote follows: as it is
        {u"", u"\"\""},                    // empty: a pair of quotes
        {u"two words", u"\"two words\""},
        {u"tab\there", u"\"tab\there\""},
        {u"say \"hi\"", u"\"say \\\"hi\\\"\""},  // quotes escaped
        {u"\"", u"\"\\\"\""},
        {u"C:\\dir x\\", u"\"C:\\dir x\\\\\""},  // doubled before the closing quote
        {u"a\\\"b", u"\"a\\\\\\\"b\""},          // 2n+1 before a quote
        {u"ünï", u"ünï"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QuoteWindowsArgument(c.argument), c.quoted)
            << std::string(c.argument.begin(), c.argument.end());
    }
}

TEST(WindowsCommandLineTest, TheProgramIsQuotedWithoutEscapes) {
    EXPECT_EQ(WindowsCommandLine(u"C:\\Program Files\\x\\ffmpeg.exe", {u"-i", u"in put.wav", u""}),
              u"\"C:\\Program Files\\x\\ffmpeg.exe\" -i \"in put.wav\" \"\"");
    EXPECT_EQ(WindowsCommandLine(u"C:\\dir\\", {}), u"\"C:\\dir\\\"");
    // The program's name ends at the next quote, whatever stands before it.
    EXPECT_EQ(WindowsCommandLine(u"a\"b.exe", {}), std::nullopt);
}

}  // namespace
}  // namespace platform
