/*
 * Pins down, table by table, how free text is cut into program arguments and how a tool dialect is
 * picked from a version line or a host setting. Each test walks its own table and compares with
 * EXPECT_EQ, so a failing row is reported and the later rows still run. The two dialect routines
 * treat unknown text differently: a version line falls back to Current, an override gives nullopt.
 */
#include "conversion/argument_text.h"

#include <gtest/gtest.h>

#include "conversion/tool_dialect.h"

namespace conversion {
namespace {

using Args = std::vector<std::wstring>;

TEST(SplitCommandLineTest, FollowsTheQuotingRules) {
    struct TCase {
        std::wstring text;
        Args args;
    };
    // Quotes group text without ending an argument, so a"b c"d is the single argument ab cd, and
    // an empty pair still makes an empty argument. Backslashes are literal inside single quotes; a
    // lone one at the very end is kept.
    const TCase table[] = {
        {L"", {}},
        {L"   \t\n ", {}},
        {L"-a b", {L"-a", L"b"}},
        {L"  -a \t b  ", {L"-a", L"b"}},
        {L"\"a b\" c", {L"a b", L"c"}},
        {L"'a b' c", {L"a b", L"c"}},
        {L"a\"b c\"d", {L"ab cd"}},
        {L"\"\" ''", {L"", L""}},
        {L"a\\ b", {L"a b"}},
        {L"\\\"x\\\"", {L"\"x\""}},
        {L"\"in \\\"quotes\\\" and \\\\\"", {L"in \"quotes\" and \\"}},
        {L"'single \\n \"stays\"'", {L"single \\n \"stays\""}},
        {L"\"it's\"", {L"it's"}},
        {L"end\\", {L"end\\"}},
        {L"C:\\\\dir\\\\f.mp4", {L"C:\\dir\\f.mp4"}},
        // A quote that is never closed runs to the end.
        {L"-metadata \"title=a b", {L"-metadata", L"title=a b"}},
        {L"'open  end", {L"open  end"}},
        {L"\"", {L""}},
        {L"-vf \"scale=2:2\" -x264-params 'a=1:b=2'",
         {L"-vf", L"scale=2:2", L"-x264-params", L"a=1:b=2"}},
        {L"\u00e9t\u00e9 \"\u65e5 \u672c\"", {L"\u00e9t\u00e9", L"\u65e5 \u672c"}},
    };
    for (const TCase& c : table) EXPECT_EQ(SplitCommandLine(c.text), c.args) << c.text.size();
}

TEST(ToolDialectTest, FromTheVersionLine) {
    struct TCase {
        const char* line;
        ToolDialect dialect;
    };
    // The number decides, not its first digit: 0.8.15 and 0.10.16 are Classic, 1.2.12 and 10.0 are
    // Current. An n before the number is skipped, so n0.8.1 is Classic.
    const TCase table[] = {
        {"ffmpeg version 5.1.9-0+deb12u1 Copyright (c) 2000-2026 the FFmpeg developers",
         ToolDialect::Current},
        {"ffmpeg version 4.4.2-0ubuntu0.22.04.1 Copyright (c) 2000-2021", ToolDialect::Current},
        {"ffmpeg version 0.8.15 Copyright (c) 2000-2013 the FFmpeg developers",
         ToolDialect::Classic},
        {"ffmpeg version 0.10.16", ToolDialect::Classic},
        {"ffmpeg version 0.8.x", ToolDialect::Classic},
        {"ffmpeg version 1.2.12", ToolDialect::Current},
        {"ffmpeg version 10.0 Copyright", ToolDialect::Current},
        {"ffmpeg version n4.4.2 Copyright", ToolDialect::Current},
        {"ffmpeg version n0.8.1 Copyright", ToolDialect::Classic},
        {"ffmpeg version N-12345-gabc1234 Copyright", ToolDialect::Current},
        {"ffmpeg version git-2012-03-01-abcdef", ToolDialect::Current},
        {"ffmpeg version 20120301", ToolDialect::Current},
        {"ffmpeg version ", ToolDialect::Current},
        {"", ToolDialect::Current},
        {"sh: ffmpeg: not found", ToolDialect::Current},
    };
    for (const TCase& c : table) EXPECT_EQ(DialectFromVersionLine(c.line), c.dialect) << c.line;
}

TEST(ToolDialectTest, HostOverride) {
    struct TCase {
        const wchar_t* value;
        std::optional<ToolDialect> dialect;
    };
    // Case and surrounding white space are ignored, but the whole word has to match: classical and
    // cur rent give nothing.
    const TCase table[] = {
        {L"classic", ToolDialect::Classic},
        {L"CLASSIC", ToolDialect::Classic},
        {L"Current", ToolDialect::Current},
        {L" current\n", ToolDialect::Current},
        {L"", std::nullopt},
        {L"modern", std::nullopt},
        {L"classical", std::nullopt},
        {L"cur rent", std::nullopt},
        {L"0", std::nullopt},
    };
    for (const TCase& c : table) EXPECT_EQ(DialectOverride(c.value), c.dialect);
}

}  // namespace
}  // namespace conversion
