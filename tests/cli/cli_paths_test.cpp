// The two ways `muravel convert` reaches the component, through the COM faces and (--direct)
// through the direct entry, meet the same options with the same words: each case runs the real
// program both ways on generated media and compares the exit statuses and what they said.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "media_fixtures.h"

namespace fs = std::filesystem;
using fixtures::Quoted;

namespace {

fs::path Program() { return fs::path(std::getenv("MURAVEL_BIN_DIR")) / "muravel"; }

fs::path Clip() {
    return fixtures::Media("cli_paths_clip.mp4",
                           "-f lavfi -i testsrc=size=320x240:rate=25:duration=2 -f lavfi -i "
                           "sine=sample_rate=44100:duration=2 -c:v libx264 -preset ultrafast "
                           "-c:a aac");
}

// Two sound tracks after the picture: streams #1 and #2 in the file's own numbering.
fs::path TwoTracks() {
    return fixtures::Media("cli_paths_two_tracks.mkv",
                           "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 -f lavfi -i "
                           "sine=frequency=440:duration=1 -f lavfi -i "
                           "sine=frequency=880:duration=1 -map 0 -map 1 -map 2 -c:v libx264 "
                           "-preset ultrafast -c:a aac");
}

struct TRun {
    int status = -1;
    std::string out;
    std::string err;
};

struct TCase {
    const char* name;
    // {IN} {TWO}: the media; {OUT} {XYZ}: the output, named .mkv or .xyz
    const char* arguments;
    int status;        // of both ways
    const char* text;  // on standard error, both ways
};
void PrintTo(const TCase& c, std::ostream* out) { *out << c.name; }

class CliPathsTest : public ::testing::TestWithParam<TCase> {
  protected:
    void SetUp() override {
        m_dir =
            fs::temp_directory_path() / ("muravel-paths-" + std::to_string(std::random_device{}()));
        fs::create_directories(m_dir / "tmp");
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    // The case's command line, with `way` added and the output named after it.
    TRun Muravel(std::string arguments, const std::string& way) {
        const fs::path output = m_dir / ("out" + way);
        const std::vector<std::pair<std::string, std::string>> names = {
            {"{IN}", Quoted(Clip())},
            {"{TWO}", Quoted(TwoTracks())},
            {"{OUT}", Quoted(output.string() + ".mkv")},
            {"{XYZ}", Quoted(output.string() + ".xyz")}};
        for (const auto& [name, value] : names)
            for (std::size_t at; (at = arguments.find(name)) != std::string::npos;)
                arguments.replace(at, name.size(), value);
        TRun run;
        const fs::path err = m_dir / "err.txt";
        run.out = fixtures::Run(
            {{fixtures::TempDirectoryVariable(), (m_dir / "tmp").string()}},
            Quoted(Program()) + " " + arguments + " " + way + " --progress none 2>" + Quoted(err),
            &run.status);
        std::ifstream text(err);
        run.err.assign(std::istreambuf_iterator<char>(text), {});
        // The output's name is the one difference in the words.
        for (std::size_t at; (at = run.err.find(output.string())) != std::string::npos;)
            run.err.replace(at, output.string().size(), "OUT");
        return run;
    }
    // The names in the case's directory other than the program's temporary directory and the
    // file of its standard error.
    std::string Written() const {
        std::string names;
        for (const auto& entry : fs::directory_iterator(m_dir))
            if (entry.path().filename() != "tmp" && entry.path().filename() != "err.txt")
                names += entry.path().filename().string() + " ";
        return names;
    }
    fs::path m_dir;
};

TEST_P(CliPathsTest, BothWaysGiveTheSameStatusAndWords) {
    const TCase& c = GetParam();
    const TRun faces = Muravel(c.arguments, "");
    const TRun direct = Muravel(c.arguments, "--direct");
    EXPECT_EQ(faces.status, c.status) << faces.err;
    EXPECT_EQ(direct.status, c.status) << direct.err;
    for (const TRun* run : {&faces, &direct})
        EXPECT_NE(run->err.find(c.text), std::string::npos)
            << "wanted '" << c.text << "'\nerr: " << run->err;
    if (c.status != 0) {
        // Refused before anything was converted: the same words, nothing written.
        EXPECT_EQ(direct.err, faces.err);
        EXPECT_EQ(faces.out, "");
        EXPECT_EQ(direct.out, "");
        EXPECT_EQ(Written(), "");
    }
}

const TCase kCases[] = {
    {"UnknownVideoFormat", "convert {IN} {OUT} --video nope", 2,
     "muravel: unknown video format 'nope' (see muravel formats)\n"},
    {"UnknownAudioFormat", "convert {IN} {OUT} --audio nope", 2,
     "muravel: unknown audio format 'nope' (see muravel formats)\n"},
    {"NoFormatsForTheName", "convert {IN} {XYZ}", 2,
     "muravel: name the formats with --video and --audio for OUT.xyz\n"},
    {"SizeIsNoSize", "convert {IN} {OUT} --size big", 2,
     "muravel: --size 'big' is no size: WIDTHxHEIGHT, such as 640x360\n"},
    {"SizeTooSmall", "convert {IN} {OUT} --size 0x0", 2,
     "muravel: --size '0x0': each side is from 2 to 16384 pixels\n"},
    {"DurationZero", "convert {IN} {OUT} --duration 0", 2,
     "muravel: --duration 0 converts nothing\n"},
    {"StartPastTheEnd", "convert {IN} {OUT} --start 9", 2,
     "muravel: --start 0:09.00 is past the end of "},
    {"NoSuchAudioStream", "convert {TWO} {OUT} --audio-stream 5", 2,
     "muravel: the input has no audio stream #5 (its audio: #1, #2; see muravel probe)\n"},
    {"NoSuchVideoStream", "convert {TWO} {OUT} --video-stream 3", 2,
     "muravel: the input has no video stream #3 (its video: #0; see muravel probe)\n"},
    {"OddSizeIsMadeEven", "convert {IN} {OUT} --size 161x121", 0,
     "muravel: --size 161x121 is made 160x120 (the encoders take even sizes)\n"},
};

// What the direct entry has no setting for is refused there, rather than dropped: a good value
// converts through the faces and stops the direct way with its name, nothing written.
TEST_F(CliPathsTest, TheDirectWayRefusesWhatItCannotTake) {
    const struct {
        const char* option;
        const char* arguments;
    } cases[] = {
        {"--start", "--start 0.5"},
        {"--duration", "--duration 1"},
        {"--title", "--title T"},
        {"--year", "--year 2020"},
        {"--same-quality", "--same-quality"},
        {"--quality", "--quality 30"},
        {"--extra", "--extra -shortest"},
        {"--audio-stream", "--audio-stream 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        const std::string arguments = std::string("convert {IN} {OUT} ") + c.arguments;
        const TRun direct = Muravel(arguments, "--direct");
        EXPECT_EQ(direct.status, 2) << direct.err;
        EXPECT_EQ(direct.err, std::string("muravel: ") + c.option +
                                  " needs the component's interfaces: the direct entry takes the "
                                  "formats, the picture's size, rate and bit rate and the "
                                  "sound's alone (leave out --direct)\n");
        EXPECT_EQ(Written(), "");
        EXPECT_EQ(Muravel(arguments, "").status, 0);
        fs::remove(m_dir / "out.mkv");
    }
}

// A copy of a clip cut in half, its index at the front still claiming the whole, and a WAV file
// whose header claims twice the sound it holds, which the APE road reads itself: both ways end
// with the component's failure and its words, and leave no output.
TEST_F(CliPathsTest, ACutInputFailsBothWays) {
    const struct {
        const char* name;
        fs::path source;
        const char* output;
    } cases[] = {
        {"cut.mp4",
         fixtures::Media("cli_paths_front_index.mp4",
                         "-f lavfi -i testsrc=size=160x120:rate=25:duration=4 -f lavfi -i "
                         "sine=sample_rate=44100:duration=4 -c:v libx264 -preset ultrafast -c:a "
                         "aac -movflags +faststart"),
         "{OUT}"},
        {"cut.wav",
         fixtures::Media("cli_paths_tone.wav",
                         "-f lavfi -i sine=sample_rate=44100:duration=4 "
                         "-c:a pcm_s16le"),
         "{XYZ} --video none --audio ape"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ifstream in(c.source, std::ios::binary);
        std::string bytes(std::istreambuf_iterator<char>(in), {});
        bytes.resize(bytes.size() / 2);
        std::ofstream(m_dir / c.name, std::ios::binary) << bytes;
        const std::string arguments =
            "convert " + Quoted(m_dir / c.name) + " " + std::string(c.output);
        for (const char* way : {"", "--direct"}) {
            SCOPED_TRACE(way);
            const TRun run = Muravel(arguments, way);
            EXPECT_EQ(run.status, 10 + 9) << run.err;
            EXPECT_NE(run.err.find("ORV_CONVERTER_ERROR_DECODE_FAILED (9)"), std::string::npos)
                << run.err;
            EXPECT_NE(run.err.find(" s the input promised: the input ended early"),
                      std::string::npos)
                << run.err;
            EXPECT_EQ(Written(), std::string(c.name) + " ");
        }
        fs::remove(m_dir / c.name);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CliPathsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TCase>& each) {
                             return std::string(each.param.name);
                         });

}  // namespace
