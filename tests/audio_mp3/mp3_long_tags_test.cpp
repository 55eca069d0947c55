// Texts longer than the encoder's command line carries: the MP3 road gives the encoder each one
// clipped and completes the frames of its ID3v2 tag, so that the file is the one the encoder
// writes when it gets the whole texts itself (compared byte for byte, version 1 tag included).
#include <array>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "audio/mp3/id3v2_texts.h"
#include "audio/mp3/lame_command.h"
#include "conversion/text_clip.h"
#include "mp3_road_fixture.h"
#include "platform/process.h"

namespace mp3_test {
namespace {

// `count` characters of `piece`, repeated.
std::string Repeated(const std::string& piece, std::size_t count) {
    const std::size_t pieceCharacters = conversion::CharacterCount(piece);
    std::string text;
    std::size_t characters = 0;
    for (; characters + pieceCharacters <= count; characters += pieceCharacters) text += piece;
    return text + std::string(conversion::CharactersPrefix(piece, count - characters));
}

// Runs the encoder on `args` as the road does (UTF-8 arguments in a UTF-8 locale); its status.
int RunLame(const std::vector<std::wstring>& args) {
    std::vector<std::string> narrow;
    for (const std::wstring& arg : args) narrow.push_back(platform::WideToUtf8Lossy(arg));
    platform::ChildProcessOptions options;
    options.environment = platform::Utf8TextEnvironment();
    const auto child = platform::ChildProcess::Start(fixtures::ToolPath("lame"), narrow, options);
    if (!child) return -1;
    std::array<char, 4096> buffer;
    for (;;) {
        const platform::OutputChunk chunk = child->ReadOutput(buffer.data(), buffer.size());
        if (chunk.ended) break;
        if (chunk.bytes == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (child->Wait() != platform::WaitStatus::Exited) return -1;
    return static_cast<int>(child->ExitCode().value_or(255));
}

std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using Mp3LongTagsTest = Mp3RoadTest;

TEST_F(Mp3LongTagsTest, TheFileIsTheOneTheEncoderWritesWithTheWholeTexts) {
    TInputTags tags;
    // Past the clip in characters of one to four bytes; the comment's frame is Latin-1.
    tags.m_bstrTitle = Repeated("Tïtle 日本 😀 ", 3000);
    tags.m_bstrArtist = Repeated("Ärtist ", audio::kLongestLameTag + 1);
    tags.m_bstrAlbum = "Short album";
    tags.m_bstrComment = Repeated("Cömment, façade ", 2000);
    tags.m_nYear = 2021;
    tags.m_nTrack = 7;

    ASSERT_EQ(OpenFile(PcmWav()), S_OK);
    AskForMp3();
    ASSERT_EQ(m_object->put_Title(com::CBstr(*platform::Utf8ToUtf16(*tags.m_bstrTitle)).Get()),
              S_OK);
    ASSERT_EQ(m_object->put_Artist(com::CBstr(*platform::Utf8ToUtf16(*tags.m_bstrArtist)).Get()),
              S_OK);
    ASSERT_EQ(m_object->put_Album(com::CBstr(*platform::Utf8ToUtf16(*tags.m_bstrAlbum)).Get()),
              S_OK);
    ASSERT_EQ(m_object->put_Comment(com::CBstr(*platform::Utf8ToUtf16(*tags.m_bstrComment)).Get()),
              S_OK);
    ASSERT_EQ(m_object->put_Year(2021), S_OK);
    ASSERT_EQ(m_object->put_Track(7), S_OK);
    const fs::path output = Output("road.mp3");
    ASSERT_EQ(Save(output), S_OK);
    const TPollResult result = PollToEnd();
    EXPECT_TRUE(result.codes.empty());
    ASSERT_EQ(LastError(), ORV_CONVERTER_ERROR_SUCCESS);
    EXPECT_TRUE(TempDirectoryEmpty());

    const fs::path reference = Output("lame.mp3");
    const audio::TLameSettings settings{.bitrate = 128000,
                                        .sampleRate = 44100,
                                        .channels = 2,
                                        .inputPath = PcmWav().string(),
                                        .outputPath = reference.string()};
    ASSERT_EQ(RunLame(audio::BuildLameCommand(settings, tags).args), 0);
    const std::string made = Bytes(output);
    const std::string expected = Bytes(reference);
    EXPECT_GT(expected.size(), 20000U);
    EXPECT_EQ(made.size(), expected.size());
    EXPECT_TRUE(made == expected) << "the file differs from the encoder's own";
}

// A tag of a form the encoder does not write is left alone: the file keeps the clipped texts.
TEST(Id3v2TextsTest, OnlyTheEncodersFormOfTagIsCompleted) {
    const std::string frame =
        std::string("TIT2\0\0\0\x05\0\0\x01\xFF\xFE", 13) + "a" + std::string(1, '\0');
    const auto tagOf = [&](char version, char flags) {
        return std::string("ID3", 3) + version + std::string(1, '\0') + flags +
               std::string("\0\0\0\x0F", 4) + frame;
    };
    const std::vector<audio::TClippedRest> title = {{TTagKind::kTitle, "b"}};
    const std::optional<std::string> completed = audio::AppendToId3v2Frames(tagOf(3, 0), title);
    ASSERT_TRUE(completed);
    EXPECT_EQ(*completed, std::string("ID3\x03\0\0\0\0\0\x11", 10) +
                              std::string("TIT2\0\0\0\x07\0\0\x01\xFF\xFE", 13) +
                              std::string("a\0b\0", 4));
    EXPECT_FALSE(audio::AppendToId3v2Frames(tagOf(4, 0), title)) << "version 2.4";
    EXPECT_FALSE(audio::AppendToId3v2Frames(tagOf(3, '\x80'), title)) << "unsynchronised";
    EXPECT_FALSE(audio::AppendToId3v2Frames(tagOf(3, 0), {{TTagKind::kAlbum, "b"}}))
        << "no frame for the text";
    EXPECT_FALSE(audio::AppendToId3v2Frames(tagOf(3, 0).substr(0, 20), title)) << "cut short";
}

TEST(Id3v2TextsTest, TheEncoderGetsEachTextClippedOnACharacterBoundary) {
    TInputTags tags;
    tags.m_bstrTitle = std::string(audio::kLongestLameTag - 1, 't') + "日本";
    tags.m_bstrArtist = "short";
    const audio::TLameTags lame = audio::ClipLameTags(tags);
    EXPECT_EQ(*lame.tags.m_bstrTitle, std::string(audio::kLongestLameTag - 1, 't') + "日");
    EXPECT_EQ(*lame.tags.m_bstrArtist, "short");
    ASSERT_EQ(lame.rests.size(), 1U);
    EXPECT_EQ(lame.rests[0].kind, TTagKind::kTitle);
    EXPECT_EQ(lame.rests[0].rest, "本");
}

}  // namespace
}  // namespace mp3_test
