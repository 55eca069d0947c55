// The output's tags on the converter tool's command line: "-metadata" pairs in the current
// dialect, one argument each; the classic text stays as it was.
#include <gtest/gtest.h>

#include <algorithm>

#include "command_inputs.h"
#include "conversion/command_line.h"
#include "conversion/tool_metadata.h"

namespace conversion_test {
namespace {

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

TEST(TagMetadataTest, CurrentDialectWritesEachTagBeforeTheHostsTextAndTheOutput) {
    conversion::TConversionCommandInput in = ExampleInput();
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

}  // namespace
}  // namespace conversion_test
