// Inputs that name other files by what they hold: an HLS playlist and an ffconcat list saved
// under a media file's name are refused by Open, by name, and the tool given one reads nothing;
// a movie whose samples are in another file converts none of them.
#include <cstdint>

#include "conversion/tool_file_name.h"
#include "platform/path_text.h"
#include "support/hostile_media.h"
#include "untrusted_fixture.h"

namespace untrusted_test {
namespace {

struct TList {
    const char* what;
    const char* name;
    std::string text;
    std::wstring logged;  // the refusal's log line names what the input is
};

std::vector<TList> Lists(const fs::path& other) {
    const std::wstring playlist = L"Open. The input is a playlist (hls), which names other files";
    return {
        {"a playlist of an absolute path", "upload.mp4",
         hostile_media::HlsPlaylist(platform::PathUtf8(other)), playlist},
        {"a playlist of a file URL", "upload-url.mp4",
         hostile_media::HlsPlaylist("file://" + platform::PathUtf8(other)), playlist},
        {"an ffconcat list", "list.mp4", hostile_media::ConcatList("other.mp4"),
         L"Open. The input is a list of files (ffconcat), which names other files"},
    };
}

// The tool's arguments for the WAV of `input` at `output`, joined for the shell.
std::string ToolCommand(const std::vector<std::wstring>& inputArguments, const fs::path& output) {
    std::string command = fixtures::Tool("ffmpeg") + " -nostdin -v error -y";
    for (const std::wstring& argument : inputArguments)
        command += " " + fixtures::Quoted(fs::path(platform::WideToUtf8Lossy(argument)));
    return command + " -vn -f wav " + fixtures::Quoted(output);
}

TEST_F(UntrustedInputTest, ListsAndPlaylistsAreRefusedByOpenAndReadNothing) {
    for (const TList& list : Lists(m_work / "other.mp4")) {
        SCOPED_TRACE(list.what);
        WriteFile(list.name, list.text);
        EXPECT_EQ(Open(list.name), E_FAIL);
        EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_INVALID_INPUT_FILE_NAME);
        EXPECT_TRUE(LogHas(list.logged + L": refused"));
        EXPECT_NE(Title(), kOtherTitle);
        for (const TRoad& road : kRoads) {
            SCOPED_TRACE(road.name);
            const std::string output = std::string(list.name) + "-out." + road.extension;
            // A refused start tells its failure at the first poll.
            if (Save(road, output) == S_OK) PollToEnd();
            EXPECT_NE(LastError(), ORV_CONVERTER_ERROR_SUCCESS);
            m_object->Close();
            EXPECT_FALSE(fs::exists(m_work / output));
        }
        const std::string frame = std::string(list.name) + "-frame.jpg";
        EXPECT_NE(m_object->SaveFrame(Bstr(frame).Get(), 0.5), S_OK);
        ExpectNothingOfTheOther(m_work / frame);
    }
}

TEST_F(UntrustedInputTest, TheToolGivenAListOrPlaylistReadsNothing) {
    for (const TList& list : Lists(m_work / "other.mp4")) {
        SCOPED_TRACE(list.what);
        WriteFile(list.name, list.text);
        // Unrestricted, the tool reads the other file: the list is a real one.
        const fs::path unrestricted = m_work / "unrestricted.wav";
        fixtures::Run(ToolCommand({L"-i", platform::Utf8ToWideLossy(list.name)}, unrestricted));
        ASSERT_TRUE(fs::exists(unrestricted));
        EXPECT_NEAR(ToneOf(unrestricted).value_or(0.0), kOtherTone, 40.0);
        fs::remove(unrestricted);

        const fs::path output = m_work / "restricted.wav";
        int status = 0;
        fixtures::Run(
            ToolCommand(conversion::ToolInputArguments(platform::Utf8ToWideLossy(list.name)),
                        output),
            &status);
        EXPECT_NE(status, 0);
        ExpectNothingOfTheOther(output);
    }
}

TEST_F(UntrustedInputTest, AMovieWhoseSamplesAreInAnotherFileConvertsNoneOfThem) {
    const fs::path referenced = m_work / "other.raw";
    ASSERT_EQ(fixtures::Run(fixtures::Tool("ffmpeg") +
                            " -nostdin -v error -y -f lavfi -i "
                            "sine=frequency=1234:sample_rate=8000:duration=1 -f s16le " +
                            fixtures::Quoted(referenced))
                  .find("rror"),
              std::string::npos);
    const fs::path movie = m_work / "upload.mov";
    WriteFile(movie, hostile_media::MovWithExternalReference("other.raw", 8000));
    // With references followed, the tool reads the other file's samples: the reference is real.
    const fs::path followed = m_work / "followed.raw";
    fixtures::Run(fixtures::Tool("ffmpeg") + " -nostdin -v quiet -y -enable_drefs 1 -i " +
                  fixtures::Quoted(movie) + " -f s16le " + fixtures::Quoted(followed));
    ASSERT_EQ(FileBytes(followed), FileBytes(referenced));

    const HRESULT opened = Open("upload.mov");
    if (opened == S_OK) {
        EXPECT_NE(Title(), kOtherTitle);
    }
    for (const TRoad& road : kRoads) {
        SCOPED_TRACE(road.name);
        const std::string output = std::string("upload-out.") + road.extension;
        if (opened == S_OK && Save(road, output) == S_OK) PollToEnd();
        m_object->Close();
        if (!fs::exists(m_work / output)) continue;
        EXPECT_FALSE(ToneOf(m_work / output).has_value() &&
                     std::abs(*ToneOf(m_work / output) - kOtherTone) < 100.0)
            << road.name << " converted the other file's tone";
        EXPECT_EQ(FileBytes(m_work / output).find(FileBytes(referenced).substr(1000, 64)),
                  std::string::npos);
    }
}

}  // namespace
}  // namespace untrusted_test
