// The output's tags for the converter tool: "-metadata" pairs in the current dialect, one
// argument each, the long ones in the tool's metadata file; the classic text stays as it was.
// Each muxer's limits clip them.
#include <gtest/gtest.h>

#include <algorithm>

#include "command_inputs.h"
#include "conversion/command_line.h"
#include "conversion/muxer_tag_limits.h"
#include "conversion/text_clip.h"
#include "conversion/tool_metadata.h"

namespace conversion_test {
namespace {

// Two of the six fields count as unset, so ToolMetadata should yield four entries from this:
// title, album, date and comment. Tests that count options rely on that number.
TInputTags SomeTags() {
    TInputTags tags;
    tags.m_bstrTitle = "-a=b \"Ünï\" 日本";  // a leading '-', an '=', quotes and spaces
    tags.m_bstrArtist = "";                  // empty: left out
    tags.m_bstrAlbum = "Album";
    tags.m_nYear = 2021;
    tags.m_bstrComment = "c";
    tags.m_nTrack = 0;  // none: left out
    return tags;
}

// Compares the end of the argument list alone, so options earlier in the command can change
// without touching this test.
TEST(TagMetadataTest, CurrentDialectWritesEachTagBeforeTheHostsTextAndTheOutput) {
    conversion::TConversionCommandInput in = ExampleInput();
    // The host's album follows the tag's album; ffmpeg keeps the last value given for a key, so
    // the host's text wins.
    in.additionalCommandLine = "-metadata album=Host";
    in.metadata = conversion::ToolMetadata(SomeTags());
    const std::vector<std::wstring> args =
        conversion::CurrentArguments(conversion::BuildConversionCommand(in));
    const std::vector<std::wstring> tail = {L"-metadata",   L"title=-a=b \"Ünï\" 日本",
                                            L"-metadata",   L"album=Album",
                                            L"-metadata",   L"date=2021",
                                            L"-metadata",   L"comment=c",
                                            L"-metadata",   L"album=Host",
                                            L"file:out.mp4"};
    // Must be fatal: with fewer arguments than the tail, args.end() - tail.size() would point
    // before the vector's start.
    ASSERT_GE(args.size(), tail.size());
    EXPECT_EQ(std::vector<std::wstring>(args.end() - tail.size(), args.end()), tail);
}

TEST(TagMetadataTest, ClassicTextIsUnchangedByTags) {
    conversion::TConversionCommandInput in = ExampleInput();
    const conversion::TConversionCommand plain = conversion::BuildConversionCommand(in);
    in.metadata = conversion::ToolMetadata(SomeTags());
    const conversion::TConversionCommand tagged = conversion::BuildConversionCommand(in);
    EXPECT_EQ(conversion::ClassicText(tagged), conversion::ClassicText(plain));
    EXPECT_EQ(conversion::ClassicArguments(tagged), conversion::ClassicArguments(plain));
}

TEST(TagMetadataTest, NoTagsNoMetadata) {
    TInputTags none;
    none.m_nYear = 10000;  // outside what any container takes
    EXPECT_TRUE(conversion::ToolMetadata(none).empty());
    const std::vector<std::wstring> args =
        conversion::CurrentArguments(conversion::BuildConversionCommand(ExampleInput()));
    EXPECT_EQ(std::count(args.begin(), args.end(), L"-metadata"), 0);
}

TEST(TagMetadataTest, LongTagsGoByTheMetadataFileAndShortOnesStayOnTheCommandLine) {
    conversion::TConversionCommandInput in = ExampleInput();
    TInputTags tags = SomeTags();
    // One byte over the limit, so the artist has to leave the command line while the other four
    // tags stay.
    tags.m_bstrArtist = std::string(conversion::kLongestTagOnCommandLine + 1, 'a');
    in.metadata = conversion::ToolMetadata(tags);
    conversion::TConversionCommand command = conversion::BuildConversionCommand(in);
    // Set by hand after the build. The tool isn't run here, so no such file has to exist.
    command.metadataFile = L"/tmp/meta.tmp";
    const std::vector<std::wstring> args = conversion::CurrentArguments(command);
    // Position of the first argument equal to arg, or args.size() when there is none.
    const auto at = [&](std::wstring_view arg) {
        return std::find(args.begin(), args.end(), arg) - args.begin();
    };
    // The file is the input after the media; its tags come first, the media's fill the rest.
    const std::vector<std::wstring> input = {L"-f", L"ffmetadata", L"-i", L"file:/tmp/meta.tmp"};
    const auto file = std::search(args.begin(), args.end(), input.begin(), input.end());
    ASSERT_NE(file, args.end());
    // The first "-i" must belong to the media. Were the metadata file the first input, that "-i"
    // would be its own, two places after file, and the comparison would fail.
    EXPECT_GT(file - args.begin(), at(L"-i"));
    // ffmpeg numbers inputs from 0, so 1 is the metadata file and 0 the media. The search wants
    // the two options adjacent and in this order.
    const std::vector<std::wstring> maps = {L"-map_metadata", L"1", L"-map_metadata", L"0"};
    EXPECT_NE(std::search(args.begin(), args.end(), maps.begin(), maps.end()), args.end());
    EXPECT_EQ(std::count(args.begin(), args.end(), L"-metadata"), 4);  // the short ones
    EXPECT_EQ(std::count_if(args.begin(), args.end(),
                            [](const std::wstring& arg) { return arg.starts_with(L"artist="); }),
              0);
    EXPECT_EQ(conversion::ClassicArguments(command),
              conversion::ClassicArguments(conversion::BuildConversionCommand(ExampleInput())));
}

TEST(TagMetadataTest, TheMetadataFileEscapesWhatItsReaderTakesForSyntax) {
    // Exactly at the limit, so text added to it puts the artist and album over. The short title
    // must not appear in the file's text.
    const std::string pad(conversion::kLongestTagOnCommandLine, 'p');
    const std::vector<conversion::TMetadataEntry> entries = {
        {"title", "short=stays"},
        {"artist", "a=b;c#d\\e\nf\rg" + pad},
        {"album", pad + "ends in \\"},
    };
    // A backslash goes before '=', ';', '#', '\', newline and carriage return. The album ends in
    // an escaped backslash, and the NUL byte keeps the line's newline from directly following it.
    // It is added as a std::string because a C literal would end at the NUL.
    EXPECT_EQ(conversion::MetadataFileText(entries),
              ";FFMETADATA1\n"
              "artist=a\\=b\\;c\\#d\\\\e\\\nf\\\rg" +
                  pad +
                  "\n"
                  "album=" +
                  pad + "ends in \\\\" + std::string(1, '\0') + "\n");
}

struct TClipCase {
    const char* name;
    const wchar_t* muxer;
    std::string value;
    std::size_t keptBytes;  // of the title
};

TEST(TagMetadataTest, EachMuxerClipsToItsLimitsOnACharacterBoundary) {
    // Holds 300 one-byte characters, so the cut can fall exactly on the limit of 245.
    const std::string twoByte(300, 'x');
    std::string accents;
    for (int i = 0; i < 200; ++i) accents += "é";  // 400 bytes
    std::string wide(32765, 'w');
    wide += "😀";  // a surrogate pair across the limit of 32,766 units
    // With two-byte characters the 245th byte would be half of one, so 122 characters or 244 bytes
    // stay. For asf, 32,765 units plus the pair make 32,767, one too many, and the whole pair
    // goes.
    const TClipCase cases[] = {
        {"mpegts, ASCII", L"mpegts", twoByte, 245},
        {"mpegts, two-byte characters", L"mpegts", accents, 244},
        {"asf, a pair of surrogates", L"asf", wide, 32765},
        {"mov", L"mov", std::string(70000, 'm'), 65535},
        {"flv", L"flv", std::string(70000, 'f'), 65535},
        {"mp4 holds it whole", L"mp4", std::string(70000, 'm'), 70000},
        {"matroska holds it whole", L"matroska", std::string(70000, 'k'), 70000},
    };
    for (const TClipCase& c : cases) {
        // Built anew for each case because ClipToMuxerLimits shortens the values in place; c.value
        // keeps the original to compare with.
        std::vector<conversion::TMetadataEntry> entries = {{"title", c.value}, {"date", "2021"}};
        const std::vector<conversion::TClippedTag> clipped =
            conversion::ClipToMuxerLimits(entries, c.muxer);
        EXPECT_EQ(entries[0].value.size(), c.keptBytes) << c.name;
        EXPECT_EQ(entries[0].value, c.value.substr(0, c.keptBytes)) << c.name;
        EXPECT_EQ(entries[1].value, "2021") << c.name;
        // One report for the shortened title, none when it fits: 245 of 300 bytes gives 1, 70000
        // of 70000 gives 0.
        EXPECT_EQ(clipped.size(), c.keptBytes < c.value.size() ? 1U : 0U) << c.name;
    }
}

// A muxer list from the command beats the extension, and its first name is taken. Without one the
// extension decides, in either letter case; "out.aac" yields an empty name.
TEST(TagMetadataTest, TheMuxerIsTheCommandsOrTheOneTheExtensionChooses) {
    EXPECT_EQ(conversion::ToolMuxer(L"mov,mp4,m4a", L"out.ts"), L"mov");
    EXPECT_EQ(conversion::ToolMuxer(L"", L"/a.b/out.TS"), L"mpegts");
    EXPECT_EQ(conversion::ToolMuxer(L"", L"out.wma"), L"asf");
    EXPECT_EQ(conversion::ToolMuxer(L"", L"out.aac"), L"");
}

}  // namespace
}  // namespace conversion_test
