// The MP3 road hands the tag text to the encoder as arguments; whatever the script, and whatever
// characters the command line has to quote, the title and artist read back from the file are
// exactly the host's.
#include <string>

#include "mp3_road_fixture.h"

namespace mp3_test {
namespace {

struct TTagTextCase {
    const char* name;
    const char* title;
    const char* artist;
};

void PrintTo(const TTagTextCase& c, std::ostream* out) { *out << c.name; }

const TTagTextCase kTexts[] = {
    {"Latin1", "Café crème brûlée", "Ärzte ßø"},
    // Outside Latin-1 and outside the ANSI code pages of Western Windows.
    {"Cyrillic", "Привет, мир", "Кино"},
    {"Japanese", "日本語の歌", "音楽家"},
    {"GreekAndSigns", "Ωmega € 5 ✓", "αβγ"},
    // Characters beyond the first plane: two UTF-16 units each.
    {"BeyondTheFirstPlane", "🎵 𝄞 clef", "😀"},
    // Quotes, backslashes and a trailing backslash: the rules by which a Windows program splits
    // its command line.
    {"QuotesAndBackslashes", "Say \"hi\" \\o/ C:\\dir\\", "a\\\\\"b\\"},
};

class Mp3TagTextTest : public Mp3RoadTest, public ::testing::WithParamInterface<TTagTextCase> {};

std::string FormatTag(const nlohmann::json& probe, const char* key) {
    if (!probe.contains("format") || !probe["format"].contains("tags")) return "<none>";
    const auto& tags = probe["format"]["tags"];
    return tags.contains(key) ? tags[key].get<std::string>() : "<none>";
}

TEST_P(Mp3TagTextTest, TheTitleAndArtistArriveExactly) {
    const TTagTextCase& c = GetParam();
    ASSERT_EQ(OpenFile(PcmWav()), S_OK);
    AskForMp3();
    ASSERT_EQ(m_object->put_Title(com::CBstr(*platform::Utf8ToUtf16(c.title)).Get()), S_OK);
    ASSERT_EQ(m_object->put_Artist(com::CBstr(*platform::Utf8ToUtf16(c.artist)).Get()), S_OK);
    const fs::path output = Output("text.mp3");
    ASSERT_EQ(Save(output), S_OK);
    const TPollResult result = PollToEnd();
    EXPECT_TRUE(result.codes.empty());
    EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_SUCCESS);

    const nlohmann::json probe = Probe(output);
    ASSERT_TRUE(probe.contains("format")) << "no readable output";
    EXPECT_EQ(FormatTag(probe, "title"), c.title);
    EXPECT_EQ(FormatTag(probe, "artist"), c.artist);
}

INSTANTIATE_TEST_SUITE_P(Scripts, Mp3TagTextTest, ::testing::ValuesIn(kTexts),
                         [](const auto& text) { return std::string(text.param.name); });

}  // namespace
}  // namespace mp3_test
