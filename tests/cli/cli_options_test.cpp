// The muravel program's defaults, presets, batches and progress, run as a user runs them on media
// the tests make, and judged on the files it writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "media_fixtures.h"

namespace fs = std::filesystem;
using fixtures::Quoted;

namespace {

// MURAVEL_BIN_DIR has to be set in the environment of the test run: the path is built straight
// from what getenv returns, and a null pointer is no valid source for a path.
fs::path Program() { return fs::path(std::getenv("MURAVEL_BIN_DIR")) / "muravel"; }

// Two seconds at 25 frames per second, with a 44100 Hz tone. The progress test compares the
// reported duration with exactly 2.0, so a change of length here has to be carried over there.
fs::path Clip() {
    return fixtures::Media("cli_options_clip.mp4",
                           "-f lavfi -i testsrc=size=320x240:rate=25:duration=2 -f lavfi -i "
                           "sine=sample_rate=44100:duration=2 -c:v libx264 -preset ultrafast "
                           "-c:a aac");
}

// Wide, at 60 frames per second and a bit rate far above what the picture needs.
fs::path WideClip() {
    // The size is above the phone preset's 960x540, so that preset has to scale it down, and the
    // 256k audio is twice the default 128 kbit/s, so audio merely copied from the source would be
    // noticed.
    return fixtures::Media("cli_options_wide60.mp4",
                           "-f lavfi -i testsrc=size=1280x720:rate=60:duration=2 -f lavfi -i "
                           "sine=sample_rate=48000:duration=2 -c:v libx264 -preset ultrafast "
                           "-b:v 8M -c:a aac -b:a 256k");
}

// getline drops the line ends, and a final newline adds no empty entry: "a\nb\n" gives two lines.
// The batch test counts its table rows back from the end and relies on this.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// ffprobe writes width and height as JSON numbers but bit_rate as a string, hence the std::stoi in
// the tests. Output that is not JSON makes parse throw and so fails the test; an object without
// "streams" gives null, in which StreamOf finds nothing.
nlohmann::json Streams(const fs::path& file) {
    return nlohmann::json::parse(fixtures::Run(
        fixtures::Tool("ffprobe") +
        " -v error -show_entries stream=codec_name,codec_type,width,height,r_frame_rate,"
        "bit_rate,sample_rate,profile -of json " +
        Quoted(file)))["streams"];
}

// The first stream of the type, or null if there is none. The pointer leads into `streams`, so the
// caller has to keep that array in a variable for as long as the result is used; passing a
// temporary would leave it dangling.
const nlohmann::json* StreamOf(const nlohmann::json& streams, const std::string& type) {
    for (const nlohmann::json& stream : streams)
        if (stream["codec_type"] == type) return &stream;
    return nullptr;
}

class CliOptionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The random number keeps test processes that run side by side out of each other's
        // directories.
        m_dir = fs::temp_directory_path() /
                ("muravel-cli-options-" + std::to_string(std::random_device{}()));
        // Creates m_dir as well, being the parent. The program gets "tmp" as its temporary
        // directory, apart from the outputs that the tests put directly in m_dir.
        fs::create_directories(m_dir / "tmp");
    }
    void TearDown() override {
        // With an error_code remove_all reports a failure instead of throwing, so a file that
        // cannot be removed does not turn a passed test into a failed one.
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    // Runs muravel with `arguments` (already quoted); standard output returned, standard error
    // in `errors`.
    std::string Muravel(const std::string& arguments, int* status, std::string* errors = nullptr) {
        // Standard error goes to a file so that standard output stays pure: the progress test
        // parses each of its lines as JSON, and two tests expect it to be empty. A second run in
        // the same test overwrites the file.
        const fs::path errorFile = m_dir / "stderr.txt";
        const std::string out =
            fixtures::Run({{fixtures::TempDirectoryVariable(), (m_dir / "tmp").string()}},
                          Quoted(Program()) + " " + arguments + " 2>" + Quoted(errorFile), status);
        // Read after the run has returned its status, when the program has written all it had to
        // say.
        if (errors) {
            std::ifstream text(errorFile);
            *errors = std::string((std::istreambuf_iterator<char>(text)), {});
        }
        return out;
    }
    // Holds the outputs, stderr.txt and the program's "tmp"; TearDown removes it with all its
    // content.
    fs::path m_dir;
};

// --progress json: every line on standard output is one object; the time goes forward; the last
// line tells the end and its code.
struct TJsonCase {
    // Becomes the last part of the test's name, for which GoogleTest takes letters and digits but
    // no spaces or dashes.
    const char* name;
    const char* extra;  // further options
    const char* lastState;
    // The program's exit status: 0, or 10 plus the code that the last JSON line carries.
    int status;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TJsonCase. Without it a failure would show the case as raw bytes.
void PrintTo(const TJsonCase& c, std::ostream* out) { *out << c.name; }

class CliJsonProgressTest : public CliOptionsTest,
                            public ::testing::WithParamInterface<TJsonCase> {};

TEST_P(CliJsonProgressTest, EveryLineIsAnObjectAndTheLastTellsTheEnd) {
    const TJsonCase& c = GetParam();
    int status = -1;
    std::string errors;
    const std::string out = Muravel("convert " + Quoted(Clip()) + " " + Quoted(m_dir / "out.mp4") +
                                        " --progress json " + c.extra,
                                    &status, &errors);
    EXPECT_EQ(status, c.status) << out << errors;
    const std::vector<std::string> lines = Lines(out);
    // One "running" line and the final one at the least. It is an ASSERT because with no lines
    // `last` would stay null and the checks after the loop would have nothing to look at.
    ASSERT_GE(lines.size(), 2u) << out << errors;
    // Starts below zero so that a first line with time 0 passes the comparison.
    double lastTime = -1, lastElapsed = -1;
    nlohmann::json last;
    for (const std::string& line : lines) {
        // The third argument turns exceptions off: a bad line comes back as a discarded value, and
        // the message can then show the line itself.
        last = nlohmann::json::parse(line, nullptr, false);
        ASSERT_FALSE(last.is_discarded()) << "not JSON: " << line;
        // A missing key is reported here without stopping the loop. Should "time" or "elapsed" be
        // the one, reading it as a double below throws and ends the test.
        for (const char* key : {"file", "state", "stage", "time", "duration", "percent", "speed",
                                "elapsed", "eta", "code"})
            EXPECT_TRUE(last.contains(key)) << key << " missing in " << line;
        // Equal values pass, since two lines may be written at the same point of the media; only a
        // step back fails.
        EXPECT_GE(last["time"].get<double>(), lastTime) << line;
        EXPECT_GE(last["elapsed"].get<double>(), lastElapsed) << line;
        lastTime = last["time"].get<double>();
        lastElapsed = last["elapsed"].get<double>();
    }
    // Written as i + 1 < size rather than i < size - 1, which would wrap around for an empty list.
    // The last line is left out, as its state is judged below.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        EXPECT_EQ(nlohmann::json::parse(lines[i])["state"], "running") << lines[i];
    EXPECT_EQ(last["state"], c.lastState) << out;
    // Holds for the failed run too: the length of the input is known even though the tool never
    // got through it.
    EXPECT_EQ(last["duration"].get<double>(), 2.0);
    if (c.status == 0) {
        EXPECT_EQ(last["percent"].get<double>(), 100.0) << out;
        EXPECT_EQ(last["time"].get<double>(), 2.0) << out;
        EXPECT_EQ(last["code"], 0);
    } else {
        // The exit status is the code raised by 10, so the ToolFails case with status 11 must show
        // code 1.
        EXPECT_EQ(last["code"].get<int>(), c.status - 10) << out;
        EXPECT_LT(last["percent"].get<double>(), 100.0) << out;
    }
}

// The two ends of a run: success, and a tool that gives up. Both use the same input, so the extra
// option alone makes the difference.
INSTANTIATE_TEST_SUITE_P(
    Ends, CliJsonProgressTest,
    ::testing::Values(TJsonCase{"Done", "", "done", 0},
                      // The tool refuses the filter once it has started: a failure of the run.
                      TJsonCase{"ToolFails", "--extra \"-vf no_such_filter\"", "failed", 11}),
    [](const ::testing::TestParamInfo<TJsonCase>& testCase) {
        return std::string(testCase.param.name);
    });

#if !defined(_WIN32)
// The progress bar on a terminal 50 columns wide: each redraw fits the line, the last shows 100 %.
// A pseudo terminal of script(1) with stty's width: POSIX alone.
TEST_F(CliOptionsTest, TheBarFitsANarrowTerminalAndEndsAtTheWhole) {
    // stty sets the width of the pseudo terminal it runs in, so it has to be in the same command
    // as the program. TMPDIR is given as a prefix and holds for muravel alone.
    const std::string command = "stty cols 50; TMPDIR=" + Quoted(m_dir / "tmp") + " " +
                                Quoted(Program()) + " convert " + Quoted(WideClip()) + " " +
                                Quoted(m_dir / "bar.mp4") + " --size 320x180";
    int status = -1;
    // The command is quoted a second time because -c takes it as one argument. -e hands on the
    // exit status of the command, without which the check below would judge script itself, and
    // /dev/null takes the typescript so that no file is left.
    const std::string screen =
        fixtures::Run("script -qec " + Quoted(command) + " /dev/null", &status);
    ASSERT_EQ(status, 0) << screen;
    std::vector<std::string> redraws;
    std::string current;
    // A redraw returns to the line's start with \r, and the terminal turns \n into \r\n, so both
    // characters end a piece. The empty pieces this produces contain no '%' and drop out.
    for (const char c : screen) {
        if (c == '\r' || c == '\n') {
            // The progress's redraws; the result's line is not one.
            if (current.find('%') != std::string::npos) redraws.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // Also guards the calls of back() below, which need at least one element.
    ASSERT_FALSE(redraws.empty()) << screen;
    // 49 characters at most, leaving the last column free. size() counts bytes, so a character of
    // several bytes would weigh more than the one column it takes.
    for (const std::string& redraw : redraws) EXPECT_LT(redraw.size(), 50u) << redraw;
    EXPECT_NE(redraws.back().find("100%"), std::string::npos) << redraws.back();
    EXPECT_NE(redraws.back().find("] "), std::string::npos) << "no bar: " << redraws.back();
}
#endif

// With no options the picture keeps the input's size and rate, and the video is encoded at a
// constant quality rather than at the input's bit rate; the audio is AAC at 128 kbit/s.
TEST_F(CliOptionsTest, TheDefaultConversionKeepsTheRateAndSizeAndIsNotAsLargeAsTheSource) {
    const fs::path output = m_dir / "default.mp4";
    int status = -1;
    std::string errors;
    const std::string out =
        Muravel("convert " + Quoted(WideClip()) + " " + Quoted(output), &status, &errors);
    ASSERT_EQ(status, 0) << out << errors;
    // Kept in a variable because `video` and `audio` point into it.
    const nlohmann::json streams = Streams(output);
    const nlohmann::json* video = StreamOf(streams, "video");
    const nlohmann::json* audio = StreamOf(streams, "audio");
    ASSERT_TRUE(video && audio) << streams.dump();
    EXPECT_EQ((*video)["codec_name"], "h264");
    EXPECT_EQ((*video)["width"], 1280);
    EXPECT_EQ((*video)["height"], 720);
    // ffprobe gives the rate as a fraction in a string, so 60 frames per second reads "60/1".
    EXPECT_EQ((*video)["r_frame_rate"], "60/1");
    // The source's rate is measured, not taken from the 8M asked of the encoder, which is a target
    // it may miss. If it measures 8000000, the output has to stay below 4000000.
    const nlohmann::json sourceStreams = Streams(WideClip());
    const nlohmann::json* source = StreamOf(sourceStreams, "video");
    ASSERT_TRUE(source);
    EXPECT_LT(std::stoi((*video)["bit_rate"].get<std::string>()),
              std::stoi((*source)["bit_rate"].get<std::string>()) / 2);
    EXPECT_EQ((*audio)["codec_name"], "aac");
    // Accepts 112000 to 144000, because an encoder meets its target only roughly. The source's
    // 256k lies far outside.
    EXPECT_NEAR(std::stoi((*audio)["bit_rate"].get<std::string>()), 128000, 16000);
}

// A preset sets what the user leaves open; the user's options win.
struct TPresetCase {
    const char* name;
    const char* options;
    const char* output;      // file name
    const char* videoCodec;  // "" for no video stream
    // Size and frame rate are compared only when videoCodec is not empty; the audio cases fill
    // them with 0 and "".
    int width;
    int height;
    const char* frameRate;
    const char* audioCodec;
    int audioBitrate;  // 0: not looked at
};
// Shows the case by its name in GoogleTest's messages, as for TJsonCase.
void PrintTo(const TPresetCase& c, std::ostream* out) { *out << c.name; }

class CliPresetTest : public CliOptionsTest, public ::testing::WithParamInterface<TPresetCase> {};

TEST_P(CliPresetTest, ThePresetShapesTheOutputAndGivenOptionsWin) {
    const TPresetCase& c = GetParam();
    const fs::path output = m_dir / c.output;
    int status = -1;
    std::string errors;
    const std::string out = Muravel(
        "convert " + Quoted(WideClip()) + " " + Quoted(output) + " " + c.options, &status, &errors);
    ASSERT_EQ(status, 0) << out << errors;
    const nlohmann::json streams = Streams(output);
    const nlohmann::json* video = StreamOf(streams, "video");
    const nlohmann::json* audio = StreamOf(streams, "audio");
    // An empty C string begins with its terminator, so this is the case of an output that must
    // have no video at all.
    if (*c.videoCodec == 0) {
        EXPECT_EQ(video, nullptr) << streams.dump();
    } else {
        ASSERT_TRUE(video) << streams.dump();
        // The library turns the char pointer into a JSON string first, so the texts are compared
        // and not the addresses.
        EXPECT_EQ((*video)["codec_name"], c.videoCodec);
        EXPECT_EQ((*video)["width"], c.width);
        EXPECT_EQ((*video)["height"], c.height);
        EXPECT_EQ((*video)["r_frame_rate"], c.frameRate);
    }
    ASSERT_TRUE(audio) << streams.dump();
    EXPECT_EQ((*audio)["codec_name"], c.audioCodec);
    // The margin is an eighth of the expected rate: 96000 accepts 84000 to 108000, and 64000
    // accepts 56000 to 72000.
    if (c.audioBitrate) {
        EXPECT_NEAR(std::stoi((*audio)["bit_rate"].get<std::string>()), c.audioBitrate,
                    c.audioBitrate / 8);
    }
}

// The input is 1280x720 at 60 frames per second throughout. PhoneSmaller changes the size alone
// and must still get the preset's 96000 for audio; Mp3AtTheGivenRate sets a fixed rate over the
// preset's own choice.
INSTANTIATE_TEST_SUITE_P(
    Presets, CliPresetTest,
    ::testing::Values(
        TPresetCase{"Phone", "--preset phone", "phone.mp4", "h264", 960, 540, "60/1", "aac", 96000},
        TPresetCase{"PhoneSmaller", "--preset phone --size 320x180", "small.mp4", "h264", 320, 180,
                    "60/1", "aac", 96000},
        TPresetCase{"Web720pKeepsASmallerInput", "--preset web-720p --size 640x360 --fps 30",
                    "web.mp4", "h264", 640, 360, "30/1", "aac", 128000},
        TPresetCase{"DvdPal", "--preset dvd-pal", "dvd.mpg", "mpeg2video", 720, 576, "25/1", "mp2",
                    192000},
        TPresetCase{"Mp3AtTheGivenRate", "--preset mp3-vbr --audio-bitrate 64000", "cbr.mp3", "", 0,
                    0, "", "mp3", 64000},
        TPresetCase{"Flac", "--preset archive-flac", "archive.flac", "", 0, 0, "", "flac", 0}),
    [](const ::testing::TestParamInfo<TPresetCase>& testCase) {
        return std::string(testCase.param.name);
    });

TEST_F(CliOptionsTest, PresetsListsEveryPresetAndAnUnknownOneIsRefused) {
    int status = -1;
    const std::string list = Muravel("presets", &status);
    ASSERT_EQ(status, 0) << list;
    // The space after the name demands that the name ends there, so a longer one with the same
    // beginning does not count. A preset that is added to the program but not to this list goes
    // unnoticed.
    for (const char* name : {"web-1080p", "web-720p", "phone", "dvd-pal", "dvd-ntsc", "psp",
                             "mp3-vbr", "archive-flac", "archive-ape"})
        EXPECT_NE(list.find(std::string(name) + " "), std::string::npos) << name << "\n" << list;
    std::string errors;
    const std::string out =
        Muravel("convert " + Quoted(Clip()) + " " + Quoted(m_dir / "x.mp4") + " --preset nope",
                &status, &errors);
    EXPECT_NE(status, 0);
    // The refusal belongs on standard error, so nothing may appear on standard output, and no
    // output file may have been started.
    EXPECT_EQ(out, "");
    EXPECT_FALSE(fs::exists(m_dir / "x.mp4"));
}

// A batch of three whose second input is not media: the others are converted, the summary tells
// each, the status is the failure's.
struct TBatchCase {
    const char* name;
    const char* options;     // %s: the batch's directory
    // In the order of the inputs. The middle one is the name that the failing input would have
    // received, which the test uses to check that no such file exists.
    const char* outputs[3];  // file names in the directory; "" for none
};
void PrintTo(const TBatchCase& c, std::ostream* out) { *out << c.name; }

class CliBatchTest : public CliOptionsTest, public ::testing::WithParamInterface<TBatchCase> {};

TEST_P(CliBatchTest, OneFailingInputFailsTheBatchAndOnlyIt) {
    const TBatchCase& c = GetParam();
    // The inputs are copied under names of their own, because the summary's rows and the output
    // names are made from them.
    const fs::path in = m_dir / "in";
    const fs::path out = m_dir / "out";
    fs::create_directories(in);
    fs::copy_file(Clip(), in / "first.mp4");
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // program starts.
    std::ofstream(in / "junk.mp4") << "not media at all";
    // An MP4 file under another extension, which lets the {ext} of the pattern case differ between
    // the inputs.
    fs::copy_file(WideClip(), in / "third.mov");
    std::string options = c.options;
    // Each case's options need a "%s": without it find returns npos and replace throws. The 2 is
    // the length of the mark.
    options.replace(options.find("%s"), 2, Quoted(out));
    int status = -1;
    std::string errors;
    const std::string summary =
        Muravel("convert " + Quoted(in / "first.mp4") + " " + Quoted(in / "junk.mp4") + " " +
                    Quoted(in / "third.mov") + " " + options,
                &status, &errors);
    EXPECT_EQ(status, 19) << summary << errors;  // 10 + ORV_CONVERTER_ERROR_DECODE_FAILED
    EXPECT_NE(errors.find("junk.mp4"), std::string::npos) << errors;
    // The table ends the output: its head, a row per input, the count.
    const std::vector<std::string> lines = Lines(summary);
    ASSERT_GE(lines.size(), 5u) << summary;
    // Counted from the end, so whatever the program prints before the table does not matter.
    const std::vector<std::string> rows(lines.end() - 5, lines.end());
    // rfind with position 0 tries the very start alone, which makes this a "begins with" test.
    EXPECT_EQ(rows[0].rfind("#  input", 0), 0u) << summary;
    EXPECT_NE(rows[1].find("first.mp4"), std::string::npos) << rows[1];
    EXPECT_NE(rows[1].find(" ok "), std::string::npos) << rows[1];
    EXPECT_NE(rows[2].find("junk.mp4"), std::string::npos) << rows[2];
    // The same failure as in the exit status, here without the 10 added: 19 - 10 = 9.
    EXPECT_NE(rows[2].find("failed (code 9)"), std::string::npos) << rows[2];
    EXPECT_NE(rows[3].find("third.mov"), std::string::npos) << rows[3];
    EXPECT_NE(rows[3].find(" ok "), std::string::npos) << rows[3];
    EXPECT_EQ(rows[4], "2 of 3 converted, 1 not");
    for (const char* name : {c.outputs[0], c.outputs[2]}) {
        const nlohmann::json streams = Streams(out / name);
        EXPECT_TRUE(StreamOf(streams, "video") && StreamOf(streams, "audio"))
            << name << ": " << streams.dump();
    }
    EXPECT_FALSE(fs::exists(out / c.outputs[1]));
}

// In the first case third.mov becomes third.mp4, so the extension is not taken from the input. In
// the last, {n} counts from 1 and the failing input uses up its number: third gets 3. With -j 2
// the rows must still come in the order of the inputs.
INSTANTIATE_TEST_SUITE_P(
    Batches, CliBatchTest,
    ::testing::Values(
        TBatchCase{"IntoADirectory", "--to %s", {"first.mp4", "junk.mp4", "third.mp4"}},
        TBatchCase{"TwoAtOnceWithAFormat",
                   "--to %s -j 2 --format mkv",
                   {"first.mkv", "junk.mkv", "third.mkv"}},
        TBatchCase{"ByPattern",
                   "--to %s --output-pattern {n}-{name}-{ext}.mp4",
                   {"1-first-mp4.mp4", "2-junk-mp4.mp4", "3-third-mov.mp4"}}),
    [](const ::testing::TestParamInfo<TBatchCase>& testCase) {
        return std::string(testCase.param.name);
    });

TEST_F(CliOptionsTest, SeveralInputsWithoutABatchDirectoryAreRefused) {
    int status = -1;
    std::string errors;
    const std::string out =
        Muravel("convert " + Quoted(Clip()) + " " + Quoted(Clip()) + " " + Quoted(m_dir / "c.mp4"),
                &status, &errors);
    // Status 2 is a refused command line; failures of a conversion start above 10.
    EXPECT_EQ(status, 2) << errors;
    EXPECT_EQ(out, "");
    EXPECT_NE(errors.find("--to"), std::string::npos) << errors;
}

// --help names each option's default.
TEST_F(CliOptionsTest, TheHelpNamesTheDefaults) {
    int status = -1;
    const std::string help = Muravel("convert --help", &status);
    ASSERT_EQ(status, 0) << help;
    // Pieces of the help text, matched to the letter with type, range and default. A changed
    // default or limit has to be changed here too.
    for (const char* option :
         {"--fps FLOAT=the input's", "--size TEXT=the input's", "--quality INT:INT in [1 - 51]=22",
          "--progress MODE", "--audio-bitrate INT:RATE=AAC: 128000",
          "-j,--jobs INT:INT in [1 - 64]=1"})
        EXPECT_NE(help.find(option), std::string::npos) << option << "\n" << help;
}

}  // namespace
