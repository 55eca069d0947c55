// The tags a host sets (or Open found in the input) arrive in the output on every road, read
// back with ffprobe.
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "audio/ape/sdk_functions.h"
#include "conversion_fixture.h"

namespace conversion_test {
namespace {

// Format tags by name, matched without regard to case (Matroska writes ARTIST, APE Artist).
std::string FormatTag(const nlohmann::json& probe, std::string key) {
    // The text comes in by value, so the lambda lowers its own copy and the caller's string stays
    // as it was.
    const auto lower = [](std::string text) {
        // std::tolower is defined only for EOF and values that fit an unsigned char. The bytes of
        // a UTF-8 name can be negative as plain char, hence the unsigned parameter.
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        return text;
    };
    key = lower(key);
    if (!probe.contains("format") || !probe["format"].contains("tags")) return "<none>";
    for (const auto& [name, value] : probe["format"]["tags"].items())
        if (lower(name) == key) return value.get<std::string>();
    return "<none>";
}

// The Japanese characters here and the Ω of kArtist don't exist in Latin-1, so a road that
// narrowed the text to that character set would fail the comparison. The constants are UTF-8, the
// form in which the JSON of the probe returns them.
const char kTitle[] = "Ünïcode 日本 — title";
const char kArtist[] = "Ärtist Ωmega";
const char kAlbum[] = "Albüm 音楽";
const char kComment[] = "Cömment, façade";

// One row per road and input. The name becomes the suffix of the test's name, so it must be unique
// and hold only letters, digits and underscores.
struct TTagCase {
    const char* name;
    TORVVideoFormatType video;
    TORVAudioFormatType audio;
    const char* extension;
    const char* yearKey;  // the container's name for the year
    bool fromWav;         // the input is a PCM WAV file (no WAV stage)
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TTagCase. Without it a failure would show the row as raw bytes.
void PrintTo(const TTagCase& c, std::ostream* out) { *out << c.name; }

// ORV_VIDEO_FORMAT_UNKNOWN asks for audio alone. MP3 and APE appear twice, since their way to the
// encoder differs with the input: a clip goes through a WAV stage first, a PCM WAV file does not.
const TTagCase kRoads[] = {
    {"process_mp4", ORV_VIDEO_FORMAT_H264_MAIN, ORV_AUDIO_FORMAT_AAC, "mp4", "date", false},
    {"process_mkv", ORV_VIDEO_FORMAT_MKV, ORV_AUDIO_FORMAT_AAC, "mkv", "date", false},
    {"process_flac", ORV_VIDEO_FORMAT_UNKNOWN, ORV_AUDIO_FORMAT_FLAC, "flac", "date", false},
    {"mp3_after_wav_stage", ORV_VIDEO_FORMAT_UNKNOWN, ORV_AUDIO_FORMAT_MP3, "mp3", "date", false},
    {"mp3_from_wav", ORV_VIDEO_FORMAT_UNKNOWN, ORV_AUDIO_FORMAT_MP3, "mp3", "date", true},
    {"ape_after_wav_stage", ORV_VIDEO_FORMAT_UNKNOWN, ORV_AUDIO_FORMAT_APE, "ape", "year", false},
    {"ape_from_wav", ORV_VIDEO_FORMAT_UNKNOWN, ORV_AUDIO_FORMAT_APE, "ape", "year", true},
};

// The sine source is mono, so -ac 2 makes the stereo. -map_metadata -1 keeps metadata from being
// copied into the file, and AnInputWithoutTagsGetsTheDefaults relies on this and on the name
// "tags_tone".
fs::path ToneWav() {
    return fixtures::Media("tags_tone.wav",
                           "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 -ac 2 "
                           "-c:a pcm_s16le -map_metadata -1");
}

class OutputTagsTest : public ConversionTest, public ::testing::WithParamInterface<TTagCase> {
  protected:
    // Polls to the end before it returns, because Save only starts the conversion and the output
    // can't be probed until it is complete. An ASSERT returns from the function it stands in, so a
    // failed Save ends Convert but not the test that called it.
    void Convert(const fs::path& output) {
        ASSERT_EQ(Save(output), S_OK);
        const TPollResult result = PollToEnd();
        EXPECT_TRUE(result.codes.empty());
        EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_SUCCESS);
    }
    // The picture values are passed for the audio rows too, where the video format is
    // ORV_VIDEO_FORMAT_UNKNOWN.
    void SetFormats(TORVVideoFormatType video, TORVAudioFormatType audio) {
        ASSERT_EQ(m_object->SetOutputVideoFormat(video, 320, 240, 25, 400000), S_OK);
        ASSERT_EQ(m_object->SetOutputAudioFormat(audio, 128000, 44100, 2), S_OK);
    }
};

TEST_P(OutputTagsTest, TheHostsTagsArriveInTheOutput) {
    const TTagCase& c = GetParam();
    ASSERT_EQ(OpenFile(c.fromWav ? ToneWav() : H264Clip()), S_OK);
    SetFormats(c.video, c.audio);
    // The tags are set after OpenFile, since Open fills in defaults of its own. Each temporary
    // CBstr lives until the end of the full expression, so the pointer from Get stays valid during
    // the call.
    ASSERT_EQ(m_object->put_Title(com::CBstr(*platform::Utf8ToUtf16(kTitle)).Get()), S_OK);
    ASSERT_EQ(m_object->put_Artist(com::CBstr(*platform::Utf8ToUtf16(kArtist)).Get()), S_OK);
    ASSERT_EQ(m_object->put_Album(com::CBstr(*platform::Utf8ToUtf16(kAlbum)).Get()), S_OK);
    ASSERT_EQ(m_object->put_Comment(com::CBstr(*platform::Utf8ToUtf16(kComment)).Get()), S_OK);
    ASSERT_EQ(m_object->put_Year(2021), S_OK);
    ASSERT_EQ(m_object->put_Track(7), S_OK);
    const fs::path output = Output(std::string("tagged.") + c.extension);
    Convert(output);

    const nlohmann::json probe = Probe(output);
    ASSERT_TRUE(probe.contains("format")) << "no readable output";
    EXPECT_EQ(FormatTag(probe, "title"), kTitle);
    EXPECT_EQ(FormatTag(probe, "artist"), kArtist);
    EXPECT_EQ(FormatTag(probe, "album"), kAlbum);
    EXPECT_EQ(FormatTag(probe, "comment"), kComment);
    // Year and track go in as numbers and come back as text. The key differs by container: "year"
    // for APE, "date" for the other rows.
    EXPECT_EQ(FormatTag(probe, c.yearKey), "2021");
    EXPECT_EQ(FormatTag(probe, "track"), "7");
}

// Tags the host emptied are not written at all (no empty tag in the file).
TEST_P(OutputTagsTest, EmptyTagsAreLeftOut) {
    const TTagCase& c = GetParam();
    ASSERT_EQ(OpenFile(c.fromWav ? ToneWav() : H264Clip()), S_OK);
    SetFormats(c.video, c.audio);
    ASSERT_EQ(m_object->put_Title(com::CBstr(u"Only a title").Get()), S_OK);
    ASSERT_EQ(m_object->put_Comment(com::CBstr(u"").Get()), S_OK);
    // Zero stands for no year. It has to be set, because Open gives an input without a date the
    // current year.
    ASSERT_EQ(m_object->put_Year(0), S_OK);
    const fs::path output = Output(std::string("title_only.") + c.extension);
    Convert(output);

    const nlohmann::json probe = Probe(output);
    EXPECT_EQ(FormatTag(probe, "title"), "Only a title");
    EXPECT_EQ(FormatTag(probe, "artist"), "<none>");
    EXPECT_EQ(FormatTag(probe, "comment"), "<none>");
    EXPECT_EQ(FormatTag(probe, c.yearKey), "<none>");
    EXPECT_EQ(FormatTag(probe, "track"), "<none>");
}

// A BSTR carries its length and may hold a NUL, which no command line or tag writer can: the
// text up to it is the tag.
TEST_P(OutputTagsTest, ATagWithANulInsideArrivesUpToTheNul) {
    const TTagCase& c = GetParam();
    ASSERT_EQ(OpenFile(c.fromWav ? ToneWav() : H264Clip()), S_OK);
    SetFormats(c.video, c.audio);
    // The length is passed explicitly, as a view made from the pointer alone would stop at the
    // NUL: 6 characters, the NUL and 5 more make 12.
    constexpr char16_t kCutTitle[] = u"Before\0after";
    ASSERT_EQ(m_object->put_Title(com::CBstr(std::u16string_view(kCutTitle, 12)).Get()), S_OK);
    // The NUL comes first, so the text up to it is empty and the artist must be left out like any
    // emptied tag.
    ASSERT_EQ(m_object->put_Artist(com::CBstr(std::u16string_view(u"\0hidden", 7)).Get()), S_OK);
    com::CBstr title;
    ASSERT_EQ(m_object->get_Title(title.Receive()), S_OK);
    // The getter already returns the cut text before Save, so the host sees the same title that
    // the file will get.
    EXPECT_EQ(title.View(), u"Before");
    const fs::path output = Output(std::string("cut.") + c.extension);
    Convert(output);

    const nlohmann::json probe = Probe(output);
    ASSERT_TRUE(probe.contains("format")) << "no readable output";
    EXPECT_EQ(FormatTag(probe, "title"), "Before");
    EXPECT_EQ(FormatTag(probe, "artist"), "<none>");
}

// Runs each TEST_P above once for every row, under names such as
// Roads/OutputTagsTest.EmptyTagsAreLeftOut/process_mp4.
INSTANTIATE_TEST_SUITE_P(Roads, OutputTagsTest, ::testing::ValuesIn(kRoads),
                         [](const auto& road) { return std::string(road.param.name); });

using InputTagsTest = ConversionTest;

// A video with its own tags, converted to MP3 without the host touching them: Open offers the
// input's tags as the defaults, and the MP3 keeps them.
TEST_F(InputTagsTest, AVideosOwnTagsSurviveTheConversionToMp3) {
    // The date and track hold more than the numeric properties can: 2003-04-05 must come out as
    // year 2003, and 4/9 as track 4 without the total.
    const fs::path input =
        Clip("own_tags.mp4",
             "-c:v libx264 -preset ultrafast -c:a aac -metadata title=\"Sérénade 夜\" "
             "-metadata artist=\"Own Artist\" -metadata date=2003-04-05 -metadata track=4/9 "
             "-metadata comment=\"Own comment\"");
    ASSERT_EQ(OpenFile(input), S_OK);
    com::CBstr title;
    ASSERT_EQ(m_object->get_Title(title.Receive()), S_OK);
    EXPECT_EQ(platform::Utf16ToUtf8Lossy(title.View()), "Sérénade 夜");
    LONG year = 0;
    LONG track = 0;
    ASSERT_EQ(m_object->get_Year(&year), S_OK);
    ASSERT_EQ(m_object->get_Track(&track), S_OK);
    EXPECT_EQ(year, 2003);
    EXPECT_EQ(track, 4);

    ASSERT_EQ(m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_UNKNOWN, 0, 0, 0, 0), S_OK);
    ASSERT_EQ(m_object->SetOutputAudioFormat(ORV_AUDIO_FORMAT_MP3, 128000, 44100, 2), S_OK);
    const fs::path output = Output("own_tags.mp3");
    ASSERT_EQ(Save(output), S_OK);
    PollToEnd();
    EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_SUCCESS);
    const nlohmann::json probe = Probe(output);
    EXPECT_EQ(FormatTag(probe, "title"), "Sérénade 夜");
    EXPECT_EQ(FormatTag(probe, "artist"), "Own Artist");
    // The month, the day and the track total are gone here, since the output is tagged from the
    // numeric properties and not copied from the input.
    EXPECT_EQ(FormatTag(probe, "date"), "2003");
    EXPECT_EQ(FormatTag(probe, "track"), "4");
    EXPECT_EQ(FormatTag(probe, "comment"), "Own comment");
}

// Without tags of its own the input gets the defaults: its file name as the title, this year.
TEST_F(InputTagsTest, AnInputWithoutTagsGetsTheDefaults) {
    ASSERT_EQ(OpenFile(ToneWav()), S_OK);
    com::CBstr title;
    ASSERT_EQ(m_object->get_Title(title.Receive()), S_OK);
    EXPECT_EQ(platform::Utf16ToUtf8Lossy(title.View()), "tags_tone");
    LONG year = 0;
    ASSERT_EQ(m_object->get_Year(&year), S_OK);
    // A lower bound, because the default follows the clock of the machine that runs the test.
    EXPECT_GE(year, 2024);
}

// The tag follows the compressed data: our own decoder still gives back every sample.
TEST_F(InputTagsTest, ATaggedApeStillDecodesToTheSameSound) {
    const fs::path input = ToneWav();
    ASSERT_EQ(OpenFile(input), S_OK);
    ASSERT_EQ(m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_UNKNOWN, 0, 0, 0, 0), S_OK);
    // The zeros ask for no particular bit rate, sample rate or channel count. A resampled or
    // remixed output would break the MD5 comparison at the end.
    ASSERT_EQ(m_object->SetOutputAudioFormat(ORV_AUDIO_FORMAT_APE, 0, 0, 0), S_OK);
    ASSERT_EQ(m_object->put_Artist(com::CBstr(u"Round Trip").Get()), S_OK);
    const fs::path output = Output("tagged.ape");
    ASSERT_EQ(Save(output), S_OK);
    PollToEnd();
    ASSERT_EQ(LastError(), ORV_CONVERTER_ERROR_SUCCESS);
    // Proves that the tag is in the file; without it the decoding below would say nothing about
    // tagged files.
    ASSERT_EQ(FormatTag(Probe(output), "artist"), "Round Trip");

    const fs::path decoded = Output("decoded.wav");
    EXPECT_EQ(VerifyFileW2(output.u16string().c_str(), nullptr, false), kApeSuccess);
    ASSERT_EQ(DecompressFileW2(output.u16string().c_str(), decoded.u16string().c_str(), nullptr),
              kApeSuccess);
    // Hashes the decoded samples and not the file's bytes, so differences between the two WAV
    // headers don't count.
    const auto soundMd5 = [](const fs::path& file) {
        return fixtures::Run(fixtures::Tool("ffmpeg") + " -v error -i " + fixtures::Quoted(file) +
                             " -f md5 -");
    };
    EXPECT_EQ(soundMd5(decoded), soundMd5(input));
    // Two failed runs could both give empty text and compare as equal, so the hash must not be
    // empty.
    EXPECT_FALSE(soundMd5(input).empty());
}

}  // namespace
}  // namespace conversion_test
