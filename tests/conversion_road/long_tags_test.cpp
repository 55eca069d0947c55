// Tags of any length convert on every road: each container keeps as much of them as it can hold
// (the whole text where it has no limit), read back with ffprobe; the tool's metadata file that
// carries the long ones is gone after the end and after Close.
#include <algorithm>
#include <cctype>
#include <string>

#include "conversion/text_clip.h"
#include "conversion_fixture.h"

namespace conversion_test {
namespace {

// 200,000 characters of one, two and three bytes in UTF-8, so that a clip in bytes could fall
// inside a character.
std::string LongText(const std::string& start) {
    const std::string piece = "Lông 日本 ";  // 9 characters
    std::string text = start;
    std::size_t characters = conversion::CharacterCount(text);
    for (; characters + 9 <= 200000; characters += 9) text += piece;
    return text + std::string(200000 - characters, 'x');
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// A tag of the file, its streams or its programs (MPEG-TS names its title "service_name"), by
// name without regard to case.
std::string TagOf(const fs::path& file, const std::string& key) {
    int status = 0;
    const std::string text =
        fixtures::Run(fixtures::Tool("ffprobe") +
                          " -v error -show_format -show_programs -show_streams -of json " +
                          fixtures::Quoted(file),
                      &status);
    if (status != 0) return "<unreadable>";
    const nlohmann::json probe = nlohmann::json::parse(text);
    std::vector<const nlohmann::json*> holders;
    if (probe.contains("format")) holders.push_back(&probe["format"]);
    for (const char* list : {"programs", "streams"})
        if (probe.contains(list))
            for (const nlohmann::json& item : probe[list]) holders.push_back(&item);
    for (const nlohmann::json* holder : holders) {
        if (!holder->contains("tags")) continue;
        for (const auto& [name, value] : (*holder)["tags"].items())
            if (Lower(name) == Lower(key)) {
                std::string stored = value.get<std::string>();
                // A reader built without iconv keeps the DVB selector byte of UTF-8 text.
                if (stored.starts_with('\x15')) stored.erase(0, 1);
                return stored;
            }
    }
    return "<none>";
}

struct TLongTagCase {
    const char* name;
    TORVVideoFormatType video;
    TORVAudioFormatType audio;
    const char* extension;
    const char* titleKey;
    std::size_t titleBytes;  // what the container holds; 0: the whole title
    bool artistKept;         // the container has an artist tag
};

void PrintTo(const TLongTagCase& c, std::ostream* out) { *out << c.name; }

const TLongTagCase kLongTagRoads[] = {
    {"process_mp4", ORV_VIDEO_FORMAT_H264_MAIN, ORV_AUDIO_FORMAT_AAC, "mp4", "title", 0, true},
    {"process_mkv", ORV_VIDEO_FORMAT_MKV, ORV_AUDIO_FORMAT_AAC, "mkv", "title", 0, true},
    {"process_mpegts", ORV_VIDEO_FORMAT_M2TS, ORV_AUDIO_FORMAT_AAC, "ts", "service_name", 245,
     false},
    {"mp3", ORV_VIDEO_FORMAT_UNKNOWN, ORV_AUDIO_FORMAT_MP3, "mp3", "title", 0, true},
    {"ape", ORV_VIDEO_FORMAT_UNKNOWN, ORV_AUDIO_FORMAT_APE, "ape", "title", 0, true},
};

class LongTagsTest : public ConversionTest {
  protected:
    void Prepare(TORVVideoFormatType video, TORVAudioFormatType audio) {
        ASSERT_EQ(OpenFile(H264Clip()), S_OK);
        ASSERT_EQ(m_object->SetOutputVideoFormat(video, 320, 240, 25, 400000), S_OK);
        ASSERT_EQ(m_object->SetOutputAudioFormat(audio, 128000, 44100, 2), S_OK);
    }
    void SetTitle(const std::string& title) {
        ASSERT_EQ(m_object->put_Title(com::CBstr(*platform::Utf8ToUtf16(title)).Get()), S_OK);
    }
    void Convert(const fs::path& output) {
        ASSERT_EQ(Save(output), S_OK);
        const TPollResult result = PollToEnd();
        EXPECT_TRUE(result.codes.empty());
        EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_SUCCESS);
        EXPECT_TRUE(TempDirectoryEmpty()) << "a temporary file is left after the end";
    }
};

class LongTagRoadTest : public LongTagsTest, public ::testing::WithParamInterface<TLongTagCase> {};

TEST_P(LongTagRoadTest, AVeryLongTitleAndArtistConvertAsTheContainerHoldsThem) {
    const TLongTagCase& c = GetParam();
    Prepare(c.video, c.audio);
    const std::string title = LongText("Title ");
    const std::string artist = LongText("Artist ");
    SetTitle(title);
    ASSERT_EQ(m_object->put_Artist(com::CBstr(*platform::Utf8ToUtf16(artist)).Get()), S_OK);
    const fs::path output = Output(std::string("long.") + c.extension);
    Convert(output);

    const std::string expected =
        c.titleBytes == 0 ? title : std::string(conversion::Utf8Prefix(title, c.titleBytes));
    const std::string stored = TagOf(output, c.titleKey);
    EXPECT_EQ(stored.size(), expected.size());
    EXPECT_TRUE(stored == expected) << "the title differs from what the container can hold";
    if (c.artistKept) {
        EXPECT_TRUE(TagOf(output, "artist") == artist) << "the artist differs";
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, LongTagRoadTest, ::testing::ValuesIn(kLongTagRoads),
                         [](const auto& road) { return std::string(road.param.name); });

// The characters the tool's metadata file escapes, in a short title (on the command line) and in
// one long enough to go by the file.
struct TAwkwardTitleCase {
    const char* name;
    TORVVideoFormatType video;
    const char* extension;
    std::size_t length;  // characters of padding after the awkward part
};

void PrintTo(const TAwkwardTitleCase& c, std::ostream* out) { *out << c.name; }

const TAwkwardTitleCase kAwkwardTitles[] = {
    {"mp4_short", ORV_VIDEO_FORMAT_H264_MAIN, "mp4", 0},
    {"mp4_long", ORV_VIDEO_FORMAT_H264_MAIN, "mp4", 5000},
    {"mkv_short", ORV_VIDEO_FORMAT_MKV, "mkv", 0},
    {"mkv_long", ORV_VIDEO_FORMAT_MKV, "mkv", 5000},
};

class AwkwardTitleTest : public LongTagsTest,
                         public ::testing::WithParamInterface<TAwkwardTitleCase> {};

TEST_P(AwkwardTitleTest, ArrivesIntact) {
    const TAwkwardTitleCase& c = GetParam();
    Prepare(c.video, ORV_AUDIO_FORMAT_AAC);
    const std::string title =
        ";#a=b\\c\nsecond line\r\nthird; Ünï 日本 #=\\" + std::string(c.length, 'p') + "\n;end=\\";
    SetTitle(title);
    const fs::path output = Output(std::string("awkward.") + c.extension);
    Convert(output);
    EXPECT_EQ(TagOf(output, "title"), title);
}

INSTANTIATE_TEST_SUITE_P(Containers, AwkwardTitleTest, ::testing::ValuesIn(kAwkwardTitles),
                         [](const auto& row) { return std::string(row.param.name); });

// Close in the middle of a conversion removes the metadata file with the run.
TEST_F(LongTagsTest, CloseRemovesTheMetadataFile) {
    Prepare(ORV_VIDEO_FORMAT_MKV, ORV_AUDIO_FORMAT_AAC);
    SetTitle(LongText("Closed "));
    ASSERT_EQ(Save(Output("closed.mkv")), S_OK);
    EXPECT_FALSE(TempDirectoryEmpty()) << "no metadata file while the tool runs";
    EXPECT_EQ(m_object->Close(), S_OK);
    EXPECT_TRUE(TempDirectoryEmpty());
}

}  // namespace
}  // namespace conversion_test
