/*
 * Checks how a configured shared directory value leads to the path of the bridge library. Quotes
 * are stripped first; the search then looks in the Dll folder of the shared directory, or of the
 * common one if the shared one is absent, and after that in the host directory itself. Real
 * directories are laid out under the fixture's temporary one, and each row combines them
 * differently.
 */
#include "logging/bridge_location.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "bridge_fixture.h"
#include "platform/dynamic_library.h"

namespace logging_test {
namespace {

TEST(StripEnclosingQuotes, RemovesQuotePairsSeenThroughBlanks) {
    // Quote pairs come off repeatedly: two pairs around " /opt/shared " are both removed, yet the
    // blanks inside them stay. A lone quote can't serve as both ends, so it is kept.
    const struct {
        std::wstring value, expected;
    } cases[] = {
        {L"/opt/shared", L"/opt/shared"},
        {L"\"/opt/shared\"", L"/opt/shared"},
        {L" \t\"/opt/shared\"\r\n", L"/opt/shared"},
        {L"\a\"/opt/shared\"\v", L"/opt/shared"},      // codes 7 and 11 are blanks too
        {L"\"\" /opt/shared \"\"", L" /opt/shared "},  // blanks go only with a quote pair
        {L"  /opt/shared  ", L"  /opt/shared  "},
        {L"\"/opt/shared", L"\"/opt/shared"},
        {L"\"", L"\""},
        {L" \"\" ", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(logger::StripEnclosingQuotes(c.value), c.expected) << "value [" << c.value << "]";
}

class FindBridgeLibrary : public BridgeFixture {
  protected:
    // Places a stand-in file where a bridge would be; only its existence matters here.
    fs::path PlaceFile(const fs::path& file) {
        // Opening an output stream doesn't create missing parent directories.
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "stand-in";
        return file;
    }
};

TEST_F(FindBridgeLibrary, SearchesTheFirstExistingSharedDirectoryThenTheHost) {
    const std::string name = platform::SharedLibraryFileName("OrvServiceBridge");
    // The blanks inside these names show that a path with spaces is searched whole.
    const fs::path sharedWith = m_dir / "shared with";
    const fs::path sharedEmpty = m_dir / "shared empty";
    const fs::path sharedOddDll = m_dir / "shared odd";
    const fs::path commonWith = m_dir / "common with";
    const fs::path commonEmpty = m_dir / "common empty";
    const fs::path hostWith = m_dir / "host with";
    const fs::path hostEmpty = m_dir / "host empty";
    const fs::path inShared = PlaceFile(sharedWith / "Dll" / name);
    const fs::path inCommon = PlaceFile(commonWith / "Dll" / name);
    const fs::path inHost = PlaceFile(hostWith / name);
    for (const auto& dir : {sharedEmpty, commonEmpty, hostEmpty}) fs::create_directories(dir);
    fs::create_directories(sharedOddDll / "Dll" / name);  // a directory, not a library
    // This directory is never created, so a value naming it counts as missing.
    const std::wstring missing = (m_dir / "missing").wstring();

    // An existing shared directory rules out the common one even when it holds no bridge:
    // sharedEmpty with commonWith and hostWith expects the host's file. A missing directory, an
    // empty value or no value moves on to the common directory instead. An empty expected path
    // means that nothing was found.
    const struct {
        const char* label;
        std::optional<std::wstring> sharedDirValue;
        fs::path common, host, expected;
    } cases[] = {
        {"quoted shared dir", L" \"" + sharedWith.wstring() + L"/\" ", commonWith, hostWith,
         inShared},
        {"missing shared dir", missing, commonWith, hostWith, inCommon},
        {"shared dir without bridge", sharedEmpty.wstring(), commonWith, hostWith, inHost},
        {"no value", std::nullopt, commonWith, hostWith, inCommon},
        {"empty value", L"", commonWith, hostEmpty, inCommon},
        {"common without bridge", std::nullopt, commonEmpty, hostWith, inHost},
        {"common missing", std::nullopt, m_dir / "no common", hostWith, inHost},
        {"directory named like the bridge", sharedOddDll.wstring(), commonWith, hostEmpty, {}},
        {"nothing anywhere", missing, commonEmpty, hostEmpty, {}},
        {"unknown host directory", std::nullopt, commonEmpty, {}, {}},
    };
    for (const auto& c : cases) {
        const fs::path found = logger::FindBridgeLibrary({c.sharedDirValue, c.common, c.host});
        // Both sides are normalized because the quoted row ends its directory with a slash, and
        // only the place matters, not its spelling.
        EXPECT_EQ(found.lexically_normal(), c.expected.lexically_normal()) << c.label;
    }
}

}  // namespace
}  // namespace logging_test
